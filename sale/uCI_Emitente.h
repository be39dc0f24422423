#pragma once
// The issuing company's tax profile as the tax engine sees it.

#include <string>

class TCadEmp;

class TCI_Emitente {
public:
    TCI_Emitente() = default;
    // Taken from the company record; a missing record leaves the profile
    // empty.
    explicit TCI_Emitente(const TCadEmp* empresa);

    // Tax-regime code of the NF-e layout: 1 is Simples Nacional.
    int CRT = 0;
    std::string UF;
};
