/*
 * Reads, checks, stores and opens for editing the numbered parameters, whose values are kept as
 * text. The typed reads go through Carregar, which loads a fresh record or throws, and then
 * convert its Valor. Editing takes a loaded record through AlterarValor and CriarTela to a screen
 * built by the registered factory, while SalvarNovoValor checks a new text and stores it with its
 * log row. A connection must be set on the record before it is saved, and a factory registered
 * before a screen is opened.
 */
#include "shell/uParametro.h"

#include "persistence/uFactorySQL.h"
#include "persistence/uValidar.h"

#include "shell/uIParametroEditor.h"

#include <cctype>
#include <memory>

const TModelClass& TParametro::ClassInfo()
{
    // Built at the first call and shared by all later ones; the members are tied to their columns
    // here, so a renamed column has to be changed in this list.
    static const TModelClass info = TModelClassBuilder<TParametro>("TParametro")
                                        .Table("Parametro", "Parametro")
                                        .Prop("ID", &TParametro::ID)
                                        .KeyField()
                                        .Field("M6_ID", "Código", ftInteger, true, 0, 0, "", true)
                                        .Prop("Descricao", &TParametro::Descricao)
                                        .Field("M6_DESCRICAO", "Descrição", ftString, true, 200, 0, "", true)
                                        .Prop("Tipo", &TParametro::Tipo)
                                        .Field("M6_TIPO", "Tipo", ftInteger, true, 0, 0, "", true)
                                        .Prop("Valor", &TParametro::Valor)
                                        .Field("M6_VALOR", "Valor", ftString, false, 250, 0, "", true)
                                        .Null_IF_Zero()
                                        .Prop("Valor_Maximo", &TParametro::Valor_Maximo)
                                        .Field("M6_VALOR_MAXIMO", "Valor Máximo", ftString, false, 250, 0, "", true)
                                        .Prop("Valor_Minimo", &TParametro::Valor_Minimo)
                                        .Field("M6_VALOR_MINIMO", "Valor Mínimo", ftString, false, 250, 0, "", true)
                                        .Prop("Explicacao", &TParametro::Explicacao)
                                        .Field("M6_EXPLICACAO", "Explicação", ftMemo, true, 0, 0, "", false)
                                        .Prop("ID_SubCategoria", &TParametro::ID_SubCategoria)
                                        .Field("M6_M5_ID", "Sub Categoria", ftInteger, true, 0, 0, "", true)
                                        .Prop("CasasDecimais", &TParametro::CasasDecimais)
                                        .Field("M6_DECIMAIS", "Casas Decimais", ftInteger, false, 0, 0, "", true)
                                        .Prop("Obrigatorio", &TParametro::Obrigatorio)
                                        .Field("M6_OBRIGATORIO", "Obrigatório", ftBoolean, false, 0, 0, "", true)
                                        .Prop("BuscaRapida", &TParametro::BuscaRapida)
                                        .Field("M6_BUSCARAPIDA", "Busca Rápida", ftString, false, 100, 0, "", true)
                                        .Build();
    return info;
}

const TModelClass& TParametroLog::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TParametroLog>("TParametroLog")
                                        .Table("Parametro_Log", "Log")
                                        .Prop("ID", &TParametroLog::ID)
                                        .KeyField()
                                        .Field("M7_ID", "Código", ftInteger, true, 0, 0, "", true)
                                        .Prop("ID_PARAMETRO", &TParametroLog::ID_PARAMETRO)
                                        .Field("M7_M6_ID", "Parâmetro", ftInteger, true, 0, 0, "", true)
                                        .DateTime("DataHora", &TParametroLog::DataHora)
                                        .Field("M7_DATAHORA", "Data/Hora", ftDateTime, true, 0, 0, "", true)
                                        .Prop("Usuario", &TParametroLog::Usuario)
                                        .Field("M7_USUPID", "Usuário", ftString, true, 10, 0, "", true)
                                        .Prop("Valor", &TParametroLog::Valor)
                                        .Field("M7_VALOR", "Valor", ftString, false, 250, 0, "", true)
                                        .Null_IF_Zero()
                                        .Build();
    return info;
}

// ------------------------------------------------------------------ colours

namespace {
struct TCorNomeada {
    const char* nome;
    uint32_t valor;
};
// The low byte is red and the third byte blue, so clRed is 0x0000FF and clBlue 0xFF0000. Two names
// may share a value, as clSilver and clLtGray do, because the table is searched by name only.
const TCorNomeada Cores[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clLtGray", 0xC0C0C0},
    {"clDkGray", 0x808080},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
    {"clScrollBar", 0xFF000000},
    {"clBackground", 0xFF000001},
    {"clActiveCaption", 0xFF000002},
    {"clInactiveCaption", 0xFF000003},
    {"clMenu", 0xFF000004},
    {"clWindow", 0xFF000005},
    {"clWindowFrame", 0xFF000006},
    {"clMenuText", 0xFF000007},
    {"clWindowText", 0xFF000008},
    {"clCaptionText", 0xFF000009},
    {"clActiveBorder", 0xFF00000A},
    {"clInactiveBorder", 0xFF00000B},
    {"clAppWorkSpace", 0xFF00000C},
    {"clHighlight", 0xFF00000D},
    {"clHighlightText", 0xFF00000E},
    {"clBtnFace", 0xFF00000F},
    {"clBtnShadow", 0xFF000010},
    {"clGrayText", 0xFF000011},
    {"clBtnText", 0xFF000012},
    {"clInactiveCaptionText", 0xFF000013},
    {"clBtnHighlight", 0xFF000014},
    {"cl3DDkShadow", 0xFF000015},
    {"cl3DLight", 0xFF000016},
    {"clInfoText", 0xFF000017},
    {"clInfoBk", 0xFF000018},
};
}  // namespace

// Tries a colour name, then "$" with hexadecimal digits, then a decimal number. color is written
// only on success, so a caller's default survives a False answer.
bool TryStringToColor(const std::string& text, TColor& color)
{
    const std::string s = Trim(text);
    if (s.empty()) return false;
    for (const TCorNomeada& c : Cores)
        if (SameText(s, c.nome)) {
            // System colours do not fit a positive int32_t: clBtnFace, 0xFF00000F, becomes
            // -16777201 with the same bits.
            color = TColor(c.valor);
            return true;
        }
    if (s[0] == '$') {
        // One to eight digits may follow the "$", which is what a 32-bit value can hold; a ninth
        // would push the first one out.
        if (s.size() < 2 || s.size() > 9) return false;
        uint32_t v = 0;
        for (size_t i = 1; i < s.size(); ++i) {
            const unsigned char ch = (unsigned char)s[i];
            if (!std::isxdigit(ch)) return false;
            // Each digit shifts the value by four bits: "$1F" gives 1, then 1 * 16 + 15 = 31.
            // Raising the case first lets "f" count as "F".
            v = v * 16 + uint32_t(std::isdigit(ch) ? ch - '0' : std::toupper(ch) - 'A' + 10);
        }
        color = TColor(v);
        return true;
    }
    // A plain number is taken as the colour value itself, so "255" is the same red as "$FF".
    int v = 0;
    if (!TryStrToInt(s, v)) return false;
    color = v;
    return true;
}

// --------------------------------------------------------------- the service

std::unique_ptr<TParametro> TParametro::Carregar(int pID_Parametro, bool comExclamacao)
{
    // The result is a new record owned by the caller, apart from this service object. A null
    // answer and a record without a positive ID both count as not found, so the typed reads can
    // use the pointer unchecked.
    std::unique_ptr<TParametro> p = TFactorySQL::Load<TParametro>(pID_Parametro, FConn);
    if (!p || p->ID <= 0)
        throw Exception("Parametro código " + IntToStr(pID_Parametro) + " não localizado no banco de dados" +
                        (comExclamacao ? "!" : ""));
    return p;
}

namespace {
[[noreturn]] void ConteudoInvalido(int id, const std::string& valor)
{
    throw Exception("Parametro código " + IntToStr(id) + " com conteúdo inválido --> " + valor);
}
}  // namespace

// Only the exact text "S" is true; an empty value, "s" or "1" reads as false without an error,
// while a missing parameter still throws.
bool TParametro::GetBoolean(int pID_Parametro) { return Carregar(pID_Parametro)->Valor == "S"; }

int TParametro::GetInteger(int pID_Parametro)
{
    const std::string valor = Carregar(pID_Parametro)->Valor;
    // An empty value reads as 0, so the caller cannot tell it from a stored "0"; text that is no
    // integer throws with the parameter number and the text.
    if (valor.empty()) return 0;
    int v = 0;
    if (!TryStrToInt(valor, v)) ConteudoInvalido(pID_Parametro, valor);
    return v;
}

double TParametro::GetDouble(int pID_Parametro)
{
    // Passing false only drops the "!" from the not-found message; the lookup is the same as in
    // the other reads.
    const std::string valor = Carregar(pID_Parametro, false)->Valor;
    if (valor.empty()) return 0;
    double v = 0;
    if (!TryStrToFloat(valor, v)) ConteudoInvalido(pID_Parametro, valor);
    return v;
}

TDateTime TParametro::GetDate(int pID_Parametro)
{
    const std::string valor = Carregar(pID_Parametro)->Valor;
    // An empty date answers 0, which callers have to take as no date given.
    if (valor.empty()) return 0;
    TDateTime v = 0;
    if (!TryStrToDate(valor, v)) ConteudoInvalido(pID_Parametro, valor);
    return v;
}

std::string TParametro::GetString(int pID_Parametro) { return Carregar(pID_Parametro)->Valor; }

TColor TParametro::GetColor(int pID_Parametro)
{
    // Colours only dress the screen, so a missing parameter or a failed read falls through to
    // black just as unreadable text does.
    try {
        TColor c = 0;
        if (TryStringToColor(GetString(pID_Parametro), c)) return c;
    } catch (const std::exception&) {
    }
    return 0;
}

void TParametro::SalvarNovoValor(const std::string& pValor)
{
    // The new text goes into the record first because the validator and the checks below read it
    // from there. When one of them throws, the record keeps the refused text in memory, though
    // nothing was stored.
    Valor = pValor;

    {
        TValidacao validacao(FConn, &TParametro::ClassInfo());
        validacao.Validar(*this);
        if (!validacao.Valido()) throw Exception(validacao.getErrorMensages());
    }

    if (!Valor.empty()) {
        // Types 3 and 4 are compared as numbers and type 5 as dates; the other types have no range
        // check. An empty value skips the ranges altogether and is stored unless the parameter is
        // mandatory.
        if (Tipo == 3 || Tipo == 4) {
            // An integer parameter holding "12,5" would pass the range and
            // then break every later read of it.
            if (Tipo == 4) StrToInt(Valor);
            const double v = StrToFloat(Valor);
            // Both limits are inclusive and an empty limit is not applied: with "1" and "10", the
            // value 10 passes and 11 is refused.
            if (!Valor_Minimo.empty() && StrToFloat(Valor_Minimo) > v)
                throw Exception("O valor mínimo para este parâmetro é de " + Valor_Minimo);
            if (!Valor_Maximo.empty() && v > StrToFloat(Valor_Maximo))
                throw Exception("O valor máximo para este parâmetro é de " + Valor_Maximo);
        } else if (Tipo == 5) {
            const TDateTime v = StrToDate(Valor);
            // The limits are converted to dates before comparing, since as text "02/01/2025" would
            // sort before "31/12/2024".
            if (!Valor_Minimo.empty() && StrToDate(Valor_Minimo) > v)
                throw Exception("O valor mínimo para este parâmetro é de " + Valor_Minimo);
            if (!Valor_Maximo.empty() && v > StrToDate(Valor_Maximo))
                throw Exception("O valor máximo para este parâmetro é de " + Valor_Maximo);
        }
    } else if (Obrigatorio) {
        throw Exception("Campo valor do parâmetro é obrigatório!");
    }

    // Filled only after every check has passed, so a refused value leaves no log row. The user is
    // the one set on this record, not looked up elsewhere.
    TParametroLog log;
    log.DataHora = Now();
    log.Usuario = FUsuario;
    log.Valor = Valor;
    log.ID_PARAMETRO = ID;

    // Both saves share one transaction, so a parameter is never changed without its log row, nor
    // logged without being changed.
    const int transacao = FConn->StarTransaction();
    try {
        TFactorySQL::Save(this, FConn);
        TFactorySQL::Save(&log, FConn);
        FConn->Commit(transacao);
    } catch (const std::exception& e) {
        // The failure may come from Commit itself, when the transaction may already be over; hence
        // the test before rolling back. Only the message is carried on in the new exception.
        if (FConn->HasTransaction(transacao)) FConn->Rollback(transacao);
        throw Exception(e.what());
    }
}

void TParametro::AlterarValor(int pID_Parametro)
{
    // The loaded record is a separate object, so it is handed the service's search module, user
    // and connection: its own SalvarNovoValor works with those fields. It lives until CriarTela
    // returns, which covers the whole modal screen.
    std::unique_ptr<TParametro> p = Carregar(pID_Parametro);
    p->SetDMCombo(FDMCombo);
    p->SetUsuario(FUsuario);
    p->SetConnection(FConn);
    p->CriarTela();
}

void TParametro::CriarTela()
{
    // The type is tested before the factory, so an unknown type returns quietly even when no
    // factory is registered.
    if (Tipo < 1 || Tipo > 11) return;
    IParametroEditorFactory* factory = GetParametroEditorFactory();
    if (!factory) throw Exception("Nenhuma tela de parâmetros registrada");
    // The editor works on this record by reference and is freed when the function ends, so the
    // record must outlive the call. Types other than 11 get nullptr as search module.
    std::unique_ptr<IParametroTela> tela = factory->CriarEditor(Tipo, *this, Tipo == 11 ? FDMCombo : nullptr);
    if (tela) tela->ShowModal();
}

void TParametro::TelaConfiguracao()
{
    IParametroEditorFactory* factory = GetParametroEditorFactory();
    if (!factory) throw Exception("Nenhuma tela de parâmetros registrada");
    // The list screen receives the service itself rather than a loaded record, so it works with
    // the connection and user set here.
    std::unique_ptr<IParametroTela> tela = factory->CriarViewParametro(*this);
    if (tela) tela->ShowModal();
}

// ------------------------------------------------------------ editor factory

namespace {
// Held but not owned: whoever registers a factory keeps it alive while it is in use, and sets
// nullptr before freeing it.
IParametroEditorFactory* GEditorFactory = nullptr;
}

void SetParametroEditorFactory(IParametroEditorFactory* pFactory) { GEditorFactory = pFactory; }
IParametroEditorFactory* GetParametroEditorFactory() { return GEditorFactory; }
