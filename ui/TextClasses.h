// The toolkit's static texts, captions, focus frames and icon buttons with
// the registrar: 'Zstx' and 'Zist', 'Istt', 'RsCp', 'TxAV', 'HlpB', 'SrtD'
// and 'Zfbd', the IDs every program registers. 'Zstr' (ZStaticTextResizer)
// and 'NDTr' with 'iNDT' (ZNamedDTButton) are registered by the programs
// that use them; RegisterAllTextClasses adds them too, for the gallery and
// the layout fuzz target.
#pragma once

void RegisterTextClasses();
void RegisterAllTextClasses();
