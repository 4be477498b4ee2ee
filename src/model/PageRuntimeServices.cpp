#include "model/PageRuntimeServices.h"

namespace {
IPageRuntimeServices* g_services = nullptr;
}

void SetPageRuntimeServices(IPageRuntimeServices* services) { g_services = services; }

IPageRuntimeServices* GetPageRuntimeServices() { return g_services; }
