#include "engine/resources/convert/ZefAuxUnit.h"

ZEF_DEFINE_UNIT(XSAux, "XSAux", "{4309A7F9-B72C-4BD1-A501-00A6A9E25CA1}", true)
