/*
 * Turns a JSON list of codes and texts into an ordered map, and such a map into C++ source that
 * defines the simulator's table. The map in between puts the rows in ascending order, one per
 * code, whatever the order of the input.
 */
#include "tools/tabelacstat/uGeradorTabelaCStat.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <stdexcept>

std::map<int, std::string> LerTabelaCStat(const std::string& AJson)
{
    // With exceptions off, malformed text yields a discarded value and meets the same error as
    // JSON that is not a list.
    const nlohmann::json lista = nlohmann::json::parse(AJson, nullptr, false);
    if (lista.is_discarded() || !lista.is_array())
        throw std::runtime_error("tabela de códigos inválida: o texto não é uma lista JSON");
    std::map<int, std::string> r;
    for (const auto& item : lista) {
        if (!item.is_object()) continue;
        const auto cod = item.find("cod");
        const auto msg = item.find("msg");
        if (cod == item.end() || msg == item.end() || !msg->is_string()) continue;
        const std::string c = cod->is_string() ? cod->get<std::string>() : cod->is_number() ? cod->dump() : "";
        // One to four digits keep stoi from throwing: 100 and "100" both pass, while -1 and 1.5
        // are skipped.
        if (c.empty() || c.size() > 4 ||
            !std::all_of(c.begin(), c.end(), [](unsigned char x) { return std::isdigit(x); }))
            continue;
        // A repeated code keeps its last text.
        r[std::stoi(c)] = msg->get<std::string>();
    }
    if (r.empty()) throw std::runtime_error("tabela de códigos inválida: nenhum código");
    return r;
}

std::string TabelaCStatComoFonte(const std::map<int, std::string>& ATabela)
{
    std::string r = "// The status codes of the tax authorities' web services and their texts,\n"
                    "// made by tools/tabelacstat from the authorities' public table. Do not\n"
                    "// edit: run the tool again.\n\n"
                    "#include \"tools/sefazsim/uTabelaCStat.h\"\n\n"
                    "const TMotivoCStat kTabelaCStat[] = {\n";
    for (const auto& [cod, msg] : ATabela) {
        std::string escapada;
        for (char c : msg) {
            if (c == '"' || c == '\\') escapada += '\\';
            // A raw line break would split the literal; CR LF becomes two spaces.
            if (c == '\n' || c == '\r' || c == '\t') {
                escapada += ' ';
                continue;
            }
            escapada += c;
        }
        r += "    {" + std::to_string(cod) + ", \"" + escapada + "\"},\n";
    }
    r += "};\n\nconst std::size_t kTamanhoTabelaCStat = sizeof kTabelaCStat / sizeof kTabelaCStat[0];\n";
    return r;
}
