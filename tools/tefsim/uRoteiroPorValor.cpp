/*
 * Picks the outcome of a simulated card payment from the cents of field 003-000 and words the
 * progress report. The script and the report both ask DesfechoPeloValor, so a sale's reported
 * outcome is worked out again from its request, not read from the reply. TRelatoTEF remembers
 * between calls how far it has read, so it must be given the same growing lists each time.
 */
#include "tools/tefsim/uRoteiroPorValor.h"

#include <cctype>

namespace {

// For other operations the cents decide nothing: a CNC of 10,51 still gets a receipt.
bool EhVenda(const std::string& operacao) { return operacao == "CRT" || operacao == "CARTDIGI"; }

// "10,51" and "1051" alike: the digits, the last two the cents.
std::string Digitos(const std::string& valor)
{
    std::string d;
    for (char c : valor)
        if (std::isdigit(static_cast<unsigned char>(c))) d += c;
    return d;
}

std::string EmReais(const std::string& valor)
{
    std::string d = Digitos(valor);
    // Text without digits is shown as it came; otherwise zeros pad it to three digits, so "5"
    // becomes "005" and then R$ 0,05.
    if (d.empty()) return "R$ " + valor;
    while (d.size() < 3) d.insert(d.begin(), '0');
    std::string inteiros = d.substr(0, d.size() - 2);
    while (inteiros.size() > 1 && inteiros[0] == '0') inteiros.erase(0, 1);
    return "R$ " + inteiros + "," + d.substr(d.size() - 2);
}

}  // namespace

TDesfechoTEF DesfechoPeloValor(const std::string& valor)
{
    const std::string d = Digitos(valor);
    // "10,51" gives "1051" and so "51", a refusal; fewer than two digits leave this empty, which
    // means approved.
    const std::string centavos = d.size() >= 2 ? d.substr(d.size() - 2) : "";
    if (centavos == "51") return TDesfechoTEF::Recusada;
    if (centavos == "52") return TDesfechoTEF::SemResposta;
    return TDesfechoTEF::Aprovada;
}

TRoteiroTEF RoteiroPorValor(const TRequisicaoTEF& req)
{
    TRoteiroTEF r;
    const std::string valor = req.Campo("003-000");
    if (EhVenda(req.Operacao)) {
        switch (DesfechoPeloValor(valor)) {
        case TDesfechoTEF::Recusada: return RoteiroSiTef::Recusada("TRANSACAO NEGADA");
        // Returns before any receipt line is set.
        case TDesfechoTEF::SemResposta: r.SemStatus = true; return r;
        case TDesfechoTEF::Aprovada: break;
        }
    }
    const char* titulo = req.Operacao == "CNC"   ? "COMPROVANTE DE CANCELAMENTO"
                         : req.Operacao == "ADM" ? "FUNCOES ADMINISTRATIVAS"
                                                 : "COMPROVANTE DE VENDA";
    r.Comprovante = {"SIMULADOR TEF KIVOSAT", titulo};
    if (!valor.empty()) r.Comprovante.push_back("VALOR: " + EmReais(valor));
    r.Comprovante.push_back("TRANSACAO DE DEMONSTRACAO");
    return r;
}

std::vector<std::string> TRelatoTEF::Novidades(const std::vector<TRequisicaoTEF>& requisicoes, const TLivroTEF& livro)
{
    std::vector<std::string> linhas;
    for (; FRequisicoes < requisicoes.size(); ++FRequisicoes) {
        const TRequisicaoTEF& req = requisicoes[FRequisicoes];
        std::string linha = req.Operacao + " " + req.Identificacao;
        const std::string valor = req.Campo("003-000");
        if (!valor.empty()) linha += " " + EmReais(valor);
        if (EhVenda(req.Operacao)) {
            const TDesfechoTEF d = DesfechoPeloValor(valor);
            linha += d == TDesfechoTEF::Recusada      ? ": recusada"
                     : d == TDesfechoTEF::SemResposta ? ": sem resposta"
                                                      : ": aprovada";
        } else {
            linha += ": recebida";
        }
        linhas.push_back(linha);
    }
    for (size_t i = 0; i < livro.Transacoes.size(); ++i) {
        const TTransacaoSimulada& t = livro.Transacoes[i];
        // A new entry starts as pending and not cancelled, so a transaction already confirmed when
        // first seen still gets its line, and a pending one gets none.
        if (i == FEstados.size()) FEstados.emplace_back(TTransacaoSimulada::tsPendente, false);
        auto& [estado, cancelada] = FEstados[i];
        const std::string quem = t.Operacao + " " + t.Identificacao + " NSU " + t.NSU;
        if (t.Estado != estado)
            linhas.push_back(quem + (t.Estado == TTransacaoSimulada::tsConfirmada ? ": confirmada" : ": desfeita"));
        if (t.Cancelada && !cancelada) linhas.push_back(quem + ": cancelada");
        // Written through the reference into FEstados; without this the same change would be
        // reported on every call.
        estado = t.Estado;
        cancelada = t.Cancelada;
    }
    for (; FFalhas < livro.Falhas.size(); ++FFalhas) linhas.push_back("FALHA " + livro.Falhas[FFalhas]);
    return linhas;
}
