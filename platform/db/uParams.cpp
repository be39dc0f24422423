/*
 * Keeps a parameter list in step with its SQL text and copies it out for the connection. ParseSQL
 * rebuilds the list from the names ParseSqlParams finds, and ToSqlParams turns the entries into
 * the form the statements take.
 */
#include "platform/db/uParams.h"

#include "platform/uSysUtils.h"

TParam* TParams::FindParam(const std::string& name) const
{
    for (auto& p : FItems)
        if (SameText(p->Name(), name)) return p.get();
    return nullptr;
}

TParam& TParams::ParamByName(const std::string& name) const
{
    TParam* p = FindParam(name);
    if (!p) throw EDatabaseError("Parameter '" + name + "' not found");
    return *p;
}

TParam& TParams::CreateParam(const std::string& name)
{
    FItems.push_back(std::make_unique<TParam>(name));
    return *FItems.back();
}

void TParams::ParseSQL(const std::string& sql)
{
    std::vector<std::string> names;
    ParseSqlParams(sql, names);
    std::vector<std::unique_ptr<TParam>> next;
    for (const std::string& n : names) {
        // A bare "?" comes back as an empty name and gets no entry.
        if (n.empty()) continue;
        bool dup = false;
        for (auto& p : next)
            if (SameText(p->Name(), n)) dup = true;
        // "A = :ID OR B = :id" gives one entry, ID; TFbStatement::Order finds it by name for both
        // places.
        if (dup) continue;
        std::unique_ptr<TParam> keep;
        for (auto& p : FItems)
            if (p && SameText(p->Name(), n)) {
                // The move leaves a null in FItems, which is why the loop tests p first.
                keep = std::move(p);
                break;
            }
        next.push_back(keep ? std::move(keep) : std::make_unique<TParam>(n));
    }
    FItems = std::move(next);
}

TSqlParams TParams::ToSqlParams() const
{
    TSqlParams out;
    out.reserve(FItems.size());
    for (auto& p : FItems) out.push_back(TSqlParam{p->Name(), p->Value(), p->DataType()});
    return out;
}
