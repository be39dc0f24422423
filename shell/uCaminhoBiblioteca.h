#pragma once
// Where a device driver finds its maker's library: the path set for the
// driver's class in a section of "KIVOSat.ini" (relative paths are taken
// from the program folder), otherwise the default file in the program folder.

#include <string>

std::string CaminhoBibliotecaConfigurada(const std::string& secao, const std::string& classe,
                                         const std::string& arquivoPadrao);
