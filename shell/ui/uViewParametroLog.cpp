// This source is compiled on its own, not in a batch of its library: its file-scope helpers share their names with
// those of its neighbours.
#include "shell/ui/uViewParametroLog.h"

#include "platform/uDateUtils.h"
#include "platform/uSysUtils.h"
#include "platform/ui/uApplicationErrors.h"

#include "persistence/uDBCommand.h"

#include "shell/uParametro.h"
#include "shell/ui/uSmartEdit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Turns one result cell into grid text. Null becomes an empty string and a date-time is written
// day first, with "nn" for the minutes because "mm" is the month: 5 March 2024 at 14:07:09 gives
// "05/03/2024 14:07:09".
std::string TextoDaCelula(const Variant& v)
{
    // Buscar's subselect yields null when a type 6 parameter's logged value has no row in
    // PARAMETRO_COMBOBOX; such a change still gets its row, with a blank value.
    if (v.IsNull()) return "";
    if (v.kind() == Variant::vkDateTime) return FormatDateTime("dd/mm/yyyy hh:nn:ss", v.AsDateTime());
    return v.AsString();
}
}  // namespace

// Builds the window with an empty grid; nothing is read until Buscar runs. pParametro is kept as a
// pointer and not owned, so it must outlive the form.
TfViewParametroLog::TfViewParametroLog(int pIDParametro, TParametro& pParametro, const std::string& pDescricao,
                                       QWidget* parent)
    : TForm(parent), FIDParametro(pIDParametro), FParametro(&pParametro)
{
    setWindowTitle("Logs");

    lblDescricao = new QLabel(Q(pDescricao), this);
    lblDescricao->setObjectName("lblDescricao");
    QFont negrito = lblDescricao->font();
    negrito.setBold(true);
    lblDescricao->setFont(negrito);

    edtDataIni = new TSmartEdit(this);
    edtDataIni->setObjectName("edtDataIni");
    edtDataIni->SetLayoutEdit(leDate);
    edtDataFim = new TSmartEdit(this);
    edtDataFim->setObjectName("edtDataFim");
    edtDataFim->SetLayoutEdit(leDate);
    edtUsuario = new TSmartEdit(this);
    edtUsuario->setObjectName("edtUsuario");
    edtUsuario->SetCharCase(ecUpperCase);
    btnBuscar = new QPushButton("Buscar", this);
    btnBuscar->setObjectName("btnBuscar");
    // Qt makes push buttons in a dialog auto-default, so Enter typed in a filter could otherwise
    // click one.
    btnBuscar->setAutoDefault(false);

    // The three columns follow the order of the select list in Buscar, which fills them by
    // position.
    grdLog = new QTableWidget(0, 3, this);
    grdLog->setObjectName("grdLog");
    grdLog->setHorizontalHeaderLabels({"Data / Hora", "Usuário", "Valor"});
    grdLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdLog->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdLog->verticalHeader()->hide();
    grdLog->setColumnWidth(0, 140);
    grdLog->setColumnWidth(1, 100);
    grdLog->horizontalHeader()->setStretchLastSection(true);

    btnFechar = new QPushButton("&Fechar", this);
    btnFechar->setObjectName("btnFechar");
    btnFechar->setAutoDefault(false);

    auto* filtros = new QGridLayout;
    filtros->addWidget(new QLabel("Alterações de", this), 0, 0);
    filtros->addWidget(edtDataIni, 0, 1);
    filtros->addWidget(new QLabel("até", this), 0, 2);
    filtros->addWidget(edtDataFim, 0, 3);
    filtros->addWidget(new QLabel("Usuário:", this), 1, 0);
    filtros->addWidget(edtUsuario, 1, 1, 1, 3);
    filtros->addWidget(btnBuscar, 1, 4);
    auto* rodape = new QHBoxLayout;
    rodape->addStretch();
    rodape->addWidget(btnFechar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblDescricao);
    layout->addLayout(filtros);
    layout->addWidget(grdLog);
    layout->addLayout(rodape);
    resize(620, 460);

    // Buscar rethrows its errors, and an exception must not escape into Qt's event loop, hence the
    // wrapper.
    connect(btnBuscar, &QPushButton::clicked, this, [this] { Protegido([this] { Buscar(); }); });
    connect(btnFechar, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    TeclaDoBotao(btnBuscar, Qt::Key_F2);
    TeclaDoBotao(btnFechar, Qt::Key_Escape);
}

TfViewParametroLog::~TfViewParametroLog() = default;

void TfViewParametroLog::Buscar()
{
    btnBuscar->setEnabled(false);
    try {
        // Emptied before the query, so a search that fails doesn't leave the previous rows under
        // the new filters.
        grdLog->setRowCount(0);
        // The period and the operator filter travel as parameters: the filter
        // is typed text and must not become part of the statement.
        std::string sql =
            "select  M7.m7_datahora,  M7.m7_usupid,  CASE M6.M6_TIPO WHEN 6 THEN (SELECT M8.M8_TEXT FROM "
            "PARAMETRO_COMBOBOX M8 WHERE M6.M6_ID = M8.M8_M6_ID AND M7.m7_valor = M8.M8_VALOR) ELSE M7.m7_valor "
            "END AS M7_VALOR from parametro_log M7 left join parametro M6 on m7.m7_m6_id = M6.m6_id Where "
            "M7.m7_m6_id = " +
            IntToStr(FIDParametro);
        // Zero stands for an empty date field and means no limit on that side.
        const TDateTime inicio = edtDataIni->Text().empty() ? 0 : edtDataIni->AsDate();
        const TDateTime fim = edtDataFim->Text().empty() ? 0 : edtDataFim->AsDate();
        const std::string usuario = edtUsuario->Text();
        // Each condition added here has its parameter set below under the same test; change both
        // together, or a placeholder and its value no longer match.
        if (inicio != 0) sql += " and M7.m7_datahora >= :DATAINI";
        if (fim != 0) sql += " and M7.m7_datahora <= :DATAFIM";
        if (!usuario.empty()) sql += " and M7.m7_usupid LIKE :USUARIO";
        sql += " order by M7.m7_datahora desc";

        ICommandPtr cmd = FParametro->GetConnection()->CreateCommand();
        cmd->SetCommandText(sql);
        if (inicio != 0) cmd->Params().ParamByName("DATAINI").SetAsDateTime(DateOf(inicio));
        // The last day counts in full: 86399 seconds over 86400 is added to its midnight, so the
        // same date in both fields covers 00:00:00 to 23:59:59.
        if (fim != 0)
            cmd->Params().ParamByName("DATAFIM").SetAsDateTime(DateOf(fim) + (23 * 3600 + 59 * 60 + 59) / 86400.0);
        // The percent signs match the text anywhere in the operator's id: "ANA" finds "MARIANA"
        // too.
        if (!usuario.empty()) cmd->Params().ParamByName("USUARIO").SetAsString("%" + usuario + "%");
        const TDataPacket dados = cmd->ExecuteReader();

        // The rows must exist before setItem places cells in them; the table then owns the items.
        grdLog->setRowCount(int(dados.Rows.size()));
        for (int i = 0; i < int(dados.Rows.size()); ++i)
            for (int c = 0; c < 3; ++c)
                grdLog->setItem(i, c, new QTableWidgetItem(Q(TextoDaCelula(dados.Rows[size_t(i)][size_t(c)]))));
    } catch (...) {
        // Catches every exception type just to give the button back, then passes the error on to
        // the caller.
        btnBuscar->setEnabled(true);
        throw;
    }
    btnBuscar->setEnabled(true);
}

void TfViewParametroLog::FormKeyDown(int& key, Qt::KeyboardModifiers shift) { TForm::FormKeyDown(key, shift); }
