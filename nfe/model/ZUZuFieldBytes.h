#pragma once
// Every field of a fiscal document tree, one after the other, as bytes.
//
// Two trees give the same bytes exactly when each field of one equals the
// same field of the other: texts and lists carry their length, numbers their
// raw bytes (a double compares by its bits, so 0.0 and -0.0 differ). A note
// keeps the bytes of the tree it last wrote and compares before writing the
// same tree again.

#include "platform/uCurrency.h"

#include "nfe/model/ZUZuObjectList.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace zuzu_campos {

template <class T>
concept Grupo = requires
{
    T::FieldCount;
};

template <class T>
concept Lista = requires
{
    typename T::ItemType;
};

template <class T>
concept ComTroco = requires(const T& t)
{
    t.vTroco;
};

class TBytesDosCampos {
public:
    explicit TBytesDosCampos(std::string& saida) : FSaida(saida) {}

    template <class T>
    void operator()(const char*, const T& campo)
    {
        Escrever(campo);
    }

    template <class T>
    void Escrever(const T& campo)
    {
        if constexpr (std::is_same_v<T, std::string>) {
            Bruto(campo.size());
            FSaida.append(campo);
        } else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, double> || std::is_enum_v<T>) {
            Bruto(campo);
        } else if constexpr (std::is_same_v<T, Currency>) {
            Bruto(campo.Raw());
        } else if constexpr (Lista<T>) {
            // A list holds its items and, for the payments, the change.
            static_assert(ComTroco<T> || sizeof(T) == sizeof(TZUZuObjectList<typename T::ItemType>),
                          "list with members the bytes do not cover");
            if constexpr (ComTroco<T>) Escrever(campo.vTroco);
            Bruto(campo.Count());
            for (int i = 0; i < campo.Count(); ++i) campo.Items(i)->VisitFields(*this);
        } else if constexpr (Grupo<T>) {
            campo.VisitFields(*this);
        } else {
            static_assert(sizeof(T) == 0, "field kind the bytes do not cover");
        }
    }

private:
    template <class T>
    void Bruto(const T& v)
    {
        char b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        FSaida.append(b, sizeof(T));
    }

    std::string& FSaida;
};

}  // namespace zuzu_campos

// The bytes of every field of a tree, written over `saida`.
template <class T>
void BytesDosCampos(const T& arvore, std::string& saida)
{
    saida.clear();
    zuzu_campos::TBytesDosCampos escritor(saida);
    arvore.VisitFields(escritor);
}
