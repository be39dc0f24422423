# Where `cmake --install` puts the program and what comes with it, and the
# Debian package CPack makes of them:
#   bin/              the program, the demo set-up and its launcher, the
#                     terminal set-up, the endpoint-table tool and the
#                     simulators' programs
#   share/kivosat/    the report templates (found beside the program), the
#                     DDL scripts and the endpoint-table supplement
#   lib/kivosat/      the libraries the drivers load by path: the SAT
#                     simulator and the stand-ins of the printer and scale
#                     makers' libraries
#   share/doc/kivosat/ README, the simulators' notes, the copyright file
#                     and the changelog
#   share/man/man1/   the manual pages of the commands

set(KIVO_BIN bin)
set(KIVO_DADOS share/kivosat)
set(KIVO_BIBLIOTECAS lib/kivosat)
set(KIVO_DOC share/doc/kivosat)

install(TARGETS KIVOSat kivo-demo-setup kivo-terminal-setup kivo-tabela-servicos kivo-sefaz-sim kivo-tef-sim
        kivo-balanca-sim
        RUNTIME DESTINATION ${KIVO_BIN})
install(PROGRAMS ${CMAKE_SOURCE_DIR}/tools/demo/kivo-demo DESTINATION ${KIVO_BIN})

file(GLOB KIVO_MODELOS_INSTALADOS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/devices/printing/modelos/*.xml
     ${CMAKE_SOURCE_DIR}/nfce/report/modelos/*.fr3)
install(FILES ${KIVO_MODELOS_INSTALADOS} DESTINATION ${KIVO_DADOS})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/sql DESTINATION ${KIVO_DADOS} FILES_MATCHING PATTERN "*.sql")
install(FILES ${CMAKE_SOURCE_DIR}/tools/tabelaservicos/ZUZuNFeServicos.suplemento.ini DESTINATION ${KIVO_DADOS})

install(TARGETS satsim p05 impressorasim_MP2032 impressorasim_DarumaFramework impressorasim_E1_Impressora01
                impressorasim_HprtPrinter impressorasim_InterfaceEpsonNF
        LIBRARY DESTINATION ${KIVO_BIBLIOTECAS})

install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${KIVO_DOC})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${KIVO_DOC})
# What Debian's checker reports of the package and why it stays so.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides DESTINATION share/lintian/overrides RENAME kivosat)

# The changelog and the manual pages go compressed, as Debian keeps them
# (gzip -9n: no name nor time stamp inside, so the same sources give the
# same files).
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
set(KIVO_COMPRIMIDOS)
function(kivo_comprimir origem destino)
  add_custom_command(OUTPUT ${destino}
                     COMMAND sh -c "gzip -9n -c '${origem}' > '${destino}'"
                     DEPENDS ${origem} VERBATIM)
  set(KIVO_COMPRIMIDOS ${KIVO_COMPRIMIDOS} ${destino} PARENT_SCOPE)
endfunction()
kivo_comprimir(${CMAKE_BINARY_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${KIVO_DOC})
file(GLOB KIVO_MANUAIS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/man/*.1)
foreach(manual ${KIVO_MANUAIS})
  get_filename_component(nome ${manual} NAME)
  kivo_comprimir(${manual} ${CMAKE_BINARY_DIR}/packaging/man/${nome}.gz)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/man/${nome}.gz DESTINATION share/man/man1)
endforeach()
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging/man)
add_custom_target(kivo_documentos_comprimidos ALL DEPENDS ${KIVO_COMPRIMIDOS})
foreach(sim satsim sefazsim tefsim balancasim impressorasim)
  install(FILES ${CMAKE_SOURCE_DIR}/tools/${sim}/README.md DESTINATION ${KIVO_DOC} RENAME ${sim}.md)
endforeach()

# The Debian package: the libraries the binaries link are found by
# dpkg-shlibdeps; what they load at run time is declared by hand (the
# embedded Firebird engine, the fonts of the receipts and screens, the
# system's CA bundle the NF-e web services trust).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kivosat)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KIVOSat")
set(CPACK_PACKAGE_CONTACT "KIVOSat <suporte@kivosat.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "frente de caixa para o varejo com CF-e SAT e NFC-e")
# One string (a CMake list would reach the control file with its ";"), in
# lines Debian shows as they are: under 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Programa de frente de caixa para o varejo: vendas com pagamentos em\n\
carteiras da retaguarda, o cupom fiscal de cada venda (CF-e por um\n\
equipamento SAT ou NFC-e), comprovantes, arquivo fiscal, controle de\n\
caixa e envio à retaguarda Firebird. Traz a instalação de demonstração,\n\
a configuração dos caixas e os simuladores do SAT, da SEFAZ e do\n\
programa de cartões.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# As Debian ships programs: without their debugging information.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "firebird3.0-server-core, fonts-dejavu-core, ca-certificates")
include(CPack)
