// The sentences of the port findings in the three languages, as written (UTF-8); "{s}" stands
// for the settings at which bytes came. Encoded to the catalogue's encodings when said.
#pragma once

#include "core/catalogue_texts.h"
#include "core/port_finding.h"

namespace korvel {

const CatalogueText& FindingHintText(FindingHintId hint);

}  // namespace korvel
