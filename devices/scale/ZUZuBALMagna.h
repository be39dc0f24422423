#pragma once
// The Magna scale: asked with "P", it answers a line such as
// TAB, blank, "1.234kg", CR (or the weight in grams, "1234kg").

#include "devices/scale/ZUZuBALClass.h"

class TZUZuBALMagna : public TZUZuBALClass {
public:
    explicit TZUZuBALMagna(TComponent* AOwner);

    void SolicitarPeso() override;
    // The piece from the last TAB, as long as the position of the last CR
    // minus one; in it, from the first blank to before the first "k". A
    // reply whose CR has not arrived yet reads 0; a text starting with "N"
    // (negative weight) reads -2.
    double InterpretarRepostaPeso(const std::string& aResposta) override;
};
