/*
 * Builds an XML document as text, and a TXT record file beside it when a layout is loaded. wGrupo
 * writes a tag and sets the current level; wCampo then formats, checks and appends a field of that
 * level, and the CNPJ and CPF methods pass their numbers on to wCampo. Problems go through wAlerta
 * into a list while writing goes on. The TXT side follows the same calls: gtNivel copies the
 * layout lines of a group, gtCampo fills them, and gtAjustarRegistros, to be called after the
 * fields, turns them into final records.
 */
#include "nfe/xml/text/pcnGerador.h"

#include "platform/uDateUtils.h"
#include "platform/uEncoding.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "nfe/xml/text/pcnAuxiliar.h"

#include <cmath>

namespace {

// Tells whether tag begins with an item of lista, so the item "det" also matches "detPag". In
// "|det|" the text before the first bar is an empty item; it is skipped, because an empty item
// would match every tag.
bool ComecaComItem(const std::string& tag, const std::string& lista)
{
    if (lista.empty()) return false;
    size_t ini = 0;
    while (ini < lista.size()) {
        size_t fim = lista.find('|', ini);
        if (fim == std::string::npos) fim = lista.size();
        const std::string item = lista.substr(ini, fim - ini);
        if (!item.empty() && tag.compare(0, item.size(), item) == 0) return true;
        ini = fim + 1;
    }
    return false;
}

// Characters, not bytes, of a UTF-8 text.
int Tamanho(const std::string& s)
{
    int n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: "São" takes 4 bytes and
    // gives 3.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Pads on the left with zeros up to tamanho characters and never shortens: "7" with 3 gives "007",
// "1234" with 3 stays as it is.
std::string Preencher(const std::string& s, int tamanho)
{
    const int falta = tamanho - Tamanho(s);
    return falta > 0 ? std::string(size_t(falta), '0') + s : s;
}

// A null value and one that cannot be turned into text both give an empty text, so wCampo treats
// them as not informed instead of stopping the document.
std::string ValorTexto(const Variant& v)
{
    try {
        return v.IsNull() ? std::string() : v.AsString();
    } catch (...) {
        return {};
    }
}

// The number of decimal places of a kind. The -1 of the other kinds must not reach the formatting;
// wCampo uses the result only in the branch of the decimal kinds.
int Decimais(TZUZuTipoCampo t)
{
    switch (t) {
    case tcDe1: return 1;
    case tcDe2: return 2;
    case tcDe3: return 3;
    case tcDe4: return 4;
    case tcDe5: return 5;
    case tcDe6: return 6;
    case tcDe8: return 8;
    case tcDe10: return 10;
    default: return -1;
    }
}

}  // namespace

std::string TGerador::Identacao(int nivel) const
{
    // The test matters before the cast to size_t: wGrupo may ask for level -1, when a tag of the
    // ignored list stands at level 0.
    return nivel > 0 ? std::string(size_t(nivel * Opcoes.TamanhoIdentacao), ' ') : std::string();
}

void TGerador::wAlerta(const std::string& ID, const std::string& TAG, const std::string& Descricao,
                       const std::string& Alerta)
{
    std::string s = Opcoes.FormatoAlerta;
    s = StringReplace(s, "%TAGNIVEL%", FTagNivel);
    s = StringReplace(s, "%TAG%", TAG);
    s = StringReplace(s, "%ID%", ID);
    s = StringReplace(s, "%MSG%", Alerta);
    s = StringReplace(s, "%DESCRICAO%", Trim(Descricao));
    // A blank message records nothing, which lets wCampo call this for each field without testing
    // first.
    if (!Trim(Alerta).empty()) ListaDeAlertas.Add(s);
}

// An opening tag is written before the level rises and a closing one after it falls, so both stand
// in the same column. A self-closing "x/" counts as an opening tag here; it needs Identar false to
// leave the level as it was.
void TGerador::wGrupo(const std::string& TAG, const std::string& ID, bool Identar)
{
    const bool fecha = !TAG.empty() && TAG[0] == '/';
    // The prefix goes after the slash: with Prefixo "ns:", "/a" becomes "/ns:a".
    const std::string tag = fecha ? "/" + Prefixo + TAG.substr(1) : Prefixo + TAG;

    IDNivel = UpperCase(ID);
    // This must come before gtCampo below, which fills only lines of the current level. A closing
    // tag changes the level too; with the default ID it becomes empty, so later fields no longer
    // match the lines of the closed group.
    gtNivel(ID);

    // An attribute of the tag goes to the TXT layout as a field.
    if (tag.find("=\"") != std::string::npos || tag.find("= \"") != std::string::npos) {
        // Only the first attribute is taken. For a v="1" the name lies between the first blank (1)
        // and the equals sign (3), the value between the quotes (4 and 6), which calls gtCampo
        // with "v" and "1".
        const size_t q1 = tag.find('"');
        const size_t q2 = tag.find('"', q1 + 1);
        const size_t blank = tag.find(' ');
        const size_t igual = blank == std::string::npos ? std::string::npos : tag.find('=', blank);
        if (q2 != std::string::npos && igual != std::string::npos)
            gtCampo(Trim(tag.substr(blank + 1, igual - blank - 1)), tag.substr(q1 + 1, q2 - q1 - 1));
    }

    // TAG is compared without the prefix but with its slash, so a closing tag is matched by an
    // item such as "/x", not by "x".
    if (!ComecaComItem(TAG, TagsIgnoradasNivel)) {
        if (!fecha) {
            FTagNivel += "<" + tag + ">";
        } else {
            const std::string nome = tag.substr(1);
            // The opening tag of such a group may carry attributes, so "<det>" would not be found.
            // The path is cut at the first "<det" instead, which also drops groups still open
            // inside it: <a><det n="1"><b> becomes <a>.
            if (nome.compare(0, 3, "det") == 0) {
                const size_t p = FTagNivel.find("<det");
                FTagNivel = p == std::string::npos ? std::string() : FTagNivel.substr(0, p);
            } else if (const size_t p = FTagNivel.find("<" + nome + ">"); p != std::string::npos) {
                FTagNivel.erase(p, nome.size() + 2);
            }
        }
    }

    // A reference, so the changes below last until the next call. Tags of the ignored list are
    // written one level less but still move the level: at level 2 with 3 blanks per level they get
    // 3 blanks, not 6.
    int& nivel = Opcoes.FNivelIdentacao;
    if (fecha && Identar) --nivel;
    const int escrita = ComecaComItem(TAG, TagsIgnoradasIdentacao) ? nivel - 1 : nivel;
    if (Opcoes.IdentarXML) ArquivoFormatoXML += Identacao(escrita) + "<" + tag + ">\r\n";
    else
        ArquivoFormatoXML += "<" + tag + ">";
    if (!fecha && Identar) ++nivel;
}

// Turns the value into text, checks its length and writes the tag. With ocorrencias 1 the tag is
// written even when empty; with 0 an empty value writes no XML; a negative number skips the field
// altogether, alerts included. The switch sets vazio apart from conteudo, because padding or
// formatting can fill the text of a value that counts as empty.
void TGerador::wCampo(TZUZuTipoCampo Tipo, const std::string& ID, const std::string& TAG, short min, short max,
                      short ocorrencias, const Variant& valor, const std::string& Descricao, bool ParseTextoXML,
                      const std::string& Atributo)
{
    if (ocorrencias < 0) return;
    const std::string id = Trim(ID);
    const std::string tag = Prefixo + Trim(TAG);
    std::string atributo = Trim(Atributo);
    int minimo = min, maximo = max;

    std::string conteudo;
    bool vazio = false;
    const int decimais = Decimais(Tipo);
    switch (Tipo) {
    case tcStr:
        conteudo = Trim(ValorTexto(valor));
        vazio = conteudo.empty();
        break;
    case tcStrOrig:
        conteudo = ValorTexto(valor);
        vazio = conteudo.empty();
        break;
    case tcNumStr:
        conteudo = Trim(ValorTexto(valor));
        // Tested before the padding: an empty text with a minimum of 3 becomes "000" and would no
        // longer look empty.
        vazio = conteudo.empty();
        conteudo = Preencher(conteudo, minimo);
        break;
    case tcEsp:
        conteudo = Trim(ValorTexto(valor));
        vazio = conteudo.empty();
        // A text with other characters is only reported; it is still written as it came.
        if (!pcnAuxiliar::ValidarNumeros(conteudo)) wAlerta(id, tag, Descricao, ERR_MSG_GERADOR_INVALIDO);
        break;
    case tcInt:
    case tcInt64: {
        const std::string texto = Trim(ValorTexto(valor));
        if (Tipo == tcInt) {
            int v = 0;
            // Text that is not a number counts as 0.
            conteudo = TryStrToInt(texto, v) ? std::to_string(v) : "0";
        } else {
            int64_t v = 0;
            conteudo = TryStrToInt64(texto, v) ? std::to_string(v) : "0";
        }
        // Zero means "not informed" only for an optional field; a mandatory zero is written as a
        // value.
        vazio = conteudo == "0" && ocorrencias == 0;
        conteudo = Preencher(conteudo, minimo);
        break;
    }
    case tcDe1:
    case tcDe2:
    case tcDe3:
    case tcDe4:
    case tcDe5:
    case tcDe6:
    case tcDe8:
    case tcDe10: {
        double v = 0;
        bool lido = true;
        try {
            v = valor.AsDouble();
        } catch (...) {
            lido = false;
        }
        TFormatSettings fs;
        fs.DecimalSeparator = Opcoes.DecimalChar;
        // An unreadable value gets this fixed text whatever the number of decimals, and v back at
        // 0 makes an optional field count as empty.
        if (!lido) {
            conteudo = "0.00";
            v = 0;
        } else if (Opcoes.SuprimirDecimais && v == std::floor(v)) {
            conteudo = FloatToStrFixed(v, 0, fs);
        } else {
            conteudo = FloatToStrFixed(v, decimais, fs);
        }
        // min and max count digits, so the decimal separator needs one place more: 1.5 as tcDe2
        // with a minimum of 5 is checked against 6 characters and padded to "001.50".
        if (!Opcoes.SuprimirDecimais) {
            ++minimo;
            ++maximo;
        }
        conteudo = Preencher(conteudo, minimo);
        vazio = v == 0 && ocorrencias == 0;
        break;
    }
    case tcDat:
    case tcDatCFe:
    case tcDatHor:
    case tcDatHorCFe:
    case tcDatVcto: {
        const TDateTime d = valor.AsDateTime();
        static const char* const formatos[] = {"yyyy-mm-dd", "yyyymmdd", "yyyy-mm-dd\"T\"hh:nn:ss", "yyyymmddhhnnss",
                                               "dd/mm/yyyy"};
        // The index follows the order of formatos; a new kind needs its entry in both.
        const int k = Tipo == tcDat ? 0 : Tipo == tcDatCFe ? 1 : Tipo == tcDatHor ? 2 : Tipo == tcDatHorCFe ? 3 : 4;
        conteudo = FormatDateTime(formatos[k], d);
        // Only the day part decides: 0.5, a time without a date, counts as empty although conteudo
        // holds a formatted date.
        vazio = std::floor(d) == 0;
        break;
    }
    case tcHor:
    case tcHorCFe: {
        const TDateTime d = valor.AsDateTime();
        conteudo = FormatDateTime(Tipo == tcHor ? "hh:nn:ss" : "hhnnss", d);
        // Midnight counts as no value for the time kinds.
        vazio = FormatDateTime("hhnnss", d) == "000000";
        break;
    }
    // vazio stays false here, so an optional false is written too.
    case tcBoolStr: conteudo = valor.AsBoolean() ? "true" : "false"; break;
    case tcDe7:
    case tcBool:
    case tcDatUSA:
    case tcDatBol:
        // No caller writes these kinds here: they stay empty.
        break;
    }

    std::string alerta;
    const int tamanho = Tamanho(conteudo);
    // At most one alert remains per field, and too long wins over the others. The original value
    // is added in brackets, not the formatted one: "12" in a tcStr field with a minimum of 3 ends
    // in " [12]".
    if (ocorrencias == 1 && vazio && minimo > 0) alerta = ERR_MSG_GERADOR_VAZIO;
    else if (tamanho > 0 && tamanho < minimo)
        alerta = ERR_MSG_GERADOR_MENOR;
    if (tamanho > maximo) alerta = ERR_MSG_GERADOR_MAIOR;
    if (!alerta.empty() && alerta != ERR_MSG_GERADOR_VAZIO && !vazio) alerta += " [" + ValorTexto(valor) + "]";
    wAlerta(id, tag, Descricao, alerta);

    // Validation ends here, after the alert is recorded and before either output is touched.
    if (Opcoes.SomenteValidar) return;
    // Called even when the XML tag will be left out, so that the column of the TXT record is
    // emptied of its marker.
    gtCampo(tag, vazio ? std::string() : conteudo);
    if (!atributo.empty()) atributo = " " + atributo;

    const int nivel = Opcoes.FNivelIdentacao;
    // With a minimum of 0 the empty tag is written without an alert; the fixed empty fields of
    // wCampoCNPJ and wCampoCPF rely on this.
    if (ocorrencias == 1 && vazio) {
        if (Opcoes.IdentarXML)
            ArquivoFormatoXML += Identacao(nivel) +
                                 (Opcoes.TagVaziaNoFormatoResumido ? "<" + tag + "/>" : "<" + tag + "></" + tag + ">") +
                                 "\r\n";
        else
            ArquivoFormatoXML += Opcoes.TagVaziaNoFormatoResumido ? "<" + tag + atributo + "/>"
                                                                  : "<" + tag + atributo + "></" + tag + ">";
    } else if (ocorrencias == 1 || !vazio) {
        // Without ParseTextoXML the content goes out unescaped, so the caller must pass text that
        // is already valid between tags.
        const std::string texto = ParseTextoXML
                                      ? pcnAuxiliar::FiltrarTextoXML(Opcoes.RetirarEspacos, conteudo,
                                                                     Opcoes.RetirarAcentos, true, Opcoes.QuebraLinha)
                                      : conteudo;
        const std::string linha = "<" + tag + atributo + ">" + texto + "</" + tag + ">";
        ArquivoFormatoXML += Opcoes.IdentarXML ? Identacao(nivel) + linha + "\r\n" : linha;
    }
}

// Chooses the tag by the count of digits: 1 to 11 give a CPF, none or more than 11 a CNPJ. With
// PreencheZeros, "123" is written as the CPF "00000000123".
void TGerador::wCampoCNPJCPF(const std::string& ID1, const std::string& ID2, const std::string& CNPJCPF,
                             bool obrigatorio, bool PreencheZeros)
{
    std::string numero;
    for (char c : CNPJCPF)
        if (c >= '0' && c <= '9') numero += c;
    const short ocorrencia = obrigatorio ? 1 : 0;
    if (!numero.empty() && numero.size() <= 11) {
        if (PreencheZeros && numero.size() != 11) numero = Preencher(numero, 11);
        wCampo(tcStr, ID2, "CPF", 0, 11, ocorrencia, numero);
        if (!pcnAuxiliar::ValidarCPF(numero)) wAlerta(ID2, "CPF", "CPF", ERR_MSG_GERADOR_INVALIDO);
    } else {
        // An optional empty number stays empty and writes nothing; a mandatory one becomes 14
        // zeros, which ValidarCNPJ then rejects with an alert.
        if (PreencheZeros && (obrigatorio || !numero.empty()) && numero.size() != 14)
            numero = numero.size() > 14 ? numero.substr(0, 14) : Preencher(numero, 14);
        wCampo(tcStr, ID1, "CNPJ", 0, 14, ocorrencia, numero);
        if (!numero.empty() && !pcnAuxiliar::ValidarCNPJ(numero))
            wAlerta(ID1, "CNPJ", "CNPJ", ERR_MSG_GERADOR_INVALIDO);
    }
    // Reached with such a length only when PreencheZeros is false, since the padding above leaves
    // 11 digits, 14 or none.
    if (numero.size() != 0 && numero.size() != 11 && numero.size() != 14)
        wAlerta(ID1 + "-" + ID2, "CNPJ-CPF", "CNPJ/CPF", ERR_MSG_GERADOR_INVALIDO);
}

// The number is not padded here: 13 digits are written as they are and give both a length alert
// and an invalid-content alert. For another cPais an empty tag is written in place of the number.
void TGerador::wCampoCNPJ(const std::string& ID, const std::string& CNPJ, int cPais, bool obrigatorio)
{
    if (cPais != 1058) {
        wCampo(tcStr, ID, "CNPJ", 0, 0, 1, std::string());
        return;
    }
    std::string numero;
    for (char c : CNPJ)
        if (c >= '0' && c <= '9') numero += c;
    wCampo(tcEsp, ID, "CNPJ", 14, 14, obrigatorio ? 1 : 0, numero, "CNPJ(MF)");
    if (!numero.empty() && !pcnAuxiliar::ValidarCNPJ(numero)) wAlerta(ID, "CNPJ", "CNPJ", ERR_MSG_GERADOR_INVALIDO);
}

void TGerador::wCampoCPF(const std::string& ID, const std::string& CPF, int cPais, bool obrigatorio)
{
    if (cPais != 1058) {
        wCampo(tcStr, ID, "CPF", 0, 0, 1, std::string());
        return;
    }
    std::string numero;
    for (char c : CPF)
        if (c >= '0' && c <= '9') numero += c;
    // As for the CNPJ, the field is written first and its check digits are tested afterwards, so a
    // wrong number raises an alert but stays in the document.
    wCampo(tcEsp, ID, "CPF", 11, 11, obrigatorio ? 1 : 0, numero, "CPF");
    if (!numero.empty() && !pcnAuxiliar::ValidarCPF(numero)) wAlerta(ID, "CPF", "CPF", ERR_MSG_GERADOR_INVALIDO);
}

// ------------------------------------------------------------ TXT layout

void TGerador::gtNivel(const std::string& ID)
{
    IDNivel = UpperCase(ID);
    if (LayoutArquivoTXT.Count() == 0) return;
    // Each call appends new copies of the matching lines, so a repeated group gets its own
    // records. The "\r" at the end is what gtCampo and gtAjustarRegistros split on.
    for (int i = 0; i < LayoutArquivoTXT.Count(); ++i)
        if (UpperCase(LayoutArquivoTXT[i]).find("<" + IDNivel + ">") != std::string::npos)
            ArquivoFormatoTXT += LayoutArquivoTXT[i] + "\r";
}

void TGerador::gtCampo(const std::string& Tag, const std::string& ConteudoProcessado)
{
    if (LayoutArquivoTXT.Count() == 0) return;
    // A column still to be filled reads "|TAG¨". Filling removes the marker, so a later group's
    // field does not overwrite it: in "<A>A|X¨|Y¨|" the field x with content 5 gives "<A>A|5|Y¨|".
    const std::string campo = "|" + UpperCase(Trim(Tag)) + "¨";
    std::string resultado;
    size_t ini = 0;
    while (ini < ArquivoFormatoTXT.size()) {
        size_t fim = ArquivoFormatoTXT.find('\r', ini);
        const bool quebra = fim != std::string::npos;
        if (!quebra) fim = ArquivoFormatoTXT.size();
        std::string linha = ArquivoFormatoTXT.substr(ini, fim - ini);
        // The level is compared as written in the line, while IDNivel is in capitals, so the ids
        // of the layout must be in capitals.
        if (linha.find("<" + IDNivel + ">") != std::string::npos) {
            // The position found in the upper-case copy is used on the line itself, which holds
            // only while UpperCase keeps the length in bytes.
            const size_t p = UpperCase(linha).find(campo);
            if (p != std::string::npos) linha.replace(p, campo.size(), "|" + ConteudoProcessado);
        }
        resultado += linha + (quebra ? "\r" : "");
        ini = fim + 1;
    }
    ArquivoFormatoTXT = resultado;
}

void TGerador::gtAjustarRegistros(const std::string& ID)
{
    if (LayoutArquivoTXT.Count() == 0) return;
    std::string resultado;
    size_t ini = 0;
    while (ini < ArquivoFormatoTXT.size()) {
        size_t fim = ArquivoFormatoTXT.find('\r', ini);
        if (fim == std::string::npos) fim = ArquivoFormatoTXT.size();
        std::string linha = ArquivoFormatoTXT.substr(ini, fim - ini);
        ini = fim + 1;
        bool modelo = false;
        // A line still equal to its layout line, marker included, had no field filled and is
        // dropped.
        for (int i = 0; i < LayoutArquivoTXT.Count(); ++i)
            if (LayoutArquivoTXT[i] == linha && linha.find("¨") != std::string::npos) modelo = true;
        if (modelo) continue;
        if (const size_t p = linha.find("^ID^", 1); p != std::string::npos) linha.replace(p, 4, ID);
        // Columns never filled lose name and marker but keep their bar, so the others stay in
        // position: "A|5|Y¨|" becomes "A|5||". A marker beyond the next bar belongs to a later
        // column, hence the comparison with proximo.
        for (size_t p = linha.find('|'); p != std::string::npos; p = linha.find('|', p + 1)) {
            const size_t q = linha.find("¨", p + 1);
            const size_t proximo = linha.find('|', p + 1);
            if (q != std::string::npos && (proximo == std::string::npos || q < proximo))
                linha.erase(p + 1, q + std::string("¨").size() - p - 1);
        }
        // Removing the level mark also closes the line to gtCampo, which finds its lines by that
        // mark.
        if (const size_t p = linha.find('>'); p != std::string::npos) {
            linha = Trim(linha.substr(p + 1));
            const std::string nome = linha.substr(0, linha.find('|'));
            // The last letter of a record name of three or more characters becomes small, as in
            // "B12A" to "B12a"; a name that ends in a digit stays.
            if (nome.size() >= 3 && UpperCase(nome) != "NOTA FISCAL" && !(nome.back() >= '0' && nome.back() <= '9')) {
                const size_t ultimo = nome.size() - 1;
                linha[ultimo] = char(std::tolower(static_cast<unsigned char>(linha[ultimo])));
            }
        }
        resultado += linha + "\r";
    }
    ArquivoFormatoTXT = resultado;
}

bool TGerador::SalvarArquivo(const std::string& CaminhoArquivo, TpcnFormatoGravacao FormatoGravacao)
{
    // The line break goes on a copy, so the generator's text is unchanged and both formats can be
    // saved in turn.
    const std::string& texto = FormatoGravacao == fgXML ? ArquivoFormatoXML : ArquivoFormatoTXT;
    WriteFileBytes(CaminhoArquivo, Utf8ToAnsi(texto + "\r\n"));
    return true;
}
