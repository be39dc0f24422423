#include "devices/scale/ZUZuBALMagna.h"

#include "platform/uSysUtils.h"

#include "devices/scale/ZUZuDevice.h"

TZUZuBALMagna::TZUZuBALMagna(TComponent* AOwner) : TZUZuBALClass(AOwner) { fpModeloStr = "Magna"; }

void TZUZuBALMagna::SolicitarPeso()
{
    GravaLogEnvio("P");
    fpDevice->Limpar();
    fpDevice->EnviaString("P");
}

double TZUZuBALMagna::InterpretarRepostaPeso(const std::string& aResposta)
{
    // Positions are 1-based, as the scale's documentation counts them; a
    // reply holding two answers is read from its last TAB.
    const size_t tab = aResposta.rfind('\t');
    const size_t cr = aResposta.rfind('\r');
    const long inicio = tab == std::string::npos ? 0 : static_cast<long>(tab) + 1;
    const long tamanho = cr == std::string::npos ? -1 : static_cast<long>(cr);
    const std::string trecho = CopiaBytes(aResposta, inicio, tamanho);

    const size_t branco = trecho.find(' ');
    const size_t de = branco == std::string::npos ? 0 : branco;
    const size_t k = trecho.find('k');
    std::string texto;
    if (k == std::string::npos) texto = trecho.substr(de);
    else if (k > de)
        texto = trecho.substr(de, k - de);
    if (texto.empty()) return 0;

    texto = ComSeparadorDecimal(texto);
    try {
        // A text this long is not a weight line of the scale; its first six
        // characters are taken as grams.
        if (texto.size() > 10) return StrToFloat(texto.substr(0, 6)) / 1000;
        return LeNumero(texto);
    } catch (const EConvertError&) {
        const std::string t = Trim(texto);
        return !t.empty() && t[0] == 'N' ? -2 : 0;
    }
}
