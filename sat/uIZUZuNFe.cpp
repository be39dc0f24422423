#include "uIZUZuNFe.h"

#include "uSysUtils.h"

namespace {
TZUZuNFeFactory& Factory()
{
    static TZUZuNFeFactory f;
    return f;
}
}  // namespace

void SetZUZuNFeFactory(TZUZuNFeFactory AFactory)
{
    Factory() = std::move(AFactory);
}

std::unique_ptr<IZUZuNFe> CreateZUZuNFe()
{
    if (!Factory()) throw Exception("Componente de NF-e não instalado");
    return Factory()();
}
