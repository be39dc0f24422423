#pragma once
// Text generation of the two pieces a note carries around its content: the
// XML-DSig Signature block from a TSignature's four values, and the
// authorised-note document nfeProc (the note followed by its protNFe) from
// a TProcNFe. Both write through the caller's generator, whose options the
// owner may set first, and answer True when the generator holds no alert.

#include "nfe/model/pcnProcNFe.h"
#include "nfe/model/pcnSignature.h"
#include "nfe/xml/text/pcnGerador.h"

// Writes the block into Gerador.ArquivoFormatoXML (emptied first; the
// alert list is not, so earlier alerts still count).
bool GerarXML(const TSignature& Signature, TGerador& Gerador);

// Builds nfeProc into Gerador.ArquivoFormatoXML from XML_NFe and XML_prot,
// or, when both are empty, from the files and the properties (which set
// chNFe, XML_NFe and XML_prot). Writes nothing while an alert is pending or
// either text is missing.
bool GerarXML(TProcNFe& ProcNFe, TGerador& Gerador);

inline constexpr const char* NAME_SPACE_DSIG = "http://www.w3.org/2000/09/xmldsig#";
inline constexpr const char* DSIG_C14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
inline constexpr const char* DSIG_RSA_SHA1 = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
inline constexpr const char* DSIG_ENVELOPED = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
inline constexpr const char* DSIG_SHA1 = "http://www.w3.org/2000/09/xmldsig#sha1";
