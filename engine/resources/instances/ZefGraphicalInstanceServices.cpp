/*
 * Keeps one unowned pointer to the installed services; the installer must withdraw it before they
 * go.
 */
#include "engine/resources/instances/ZefGraphicalInstanceServices.h"

namespace {
ZefGraphicalInstanceServices* s_pServices = nullptr;
}

void ZefSetGraphicalInstanceServices(ZefGraphicalInstanceServices* services)
{
    s_pServices = services;
}

ZefGraphicalInstanceServices* ZefGetGraphicalInstanceServices()
{
    return s_pServices;
}
