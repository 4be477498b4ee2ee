/*
 * Holds the registered page runtime in one plain pointer; a new registration replaces it without
 * deleting the former.
 */
#include "model/PageRuntimeServices.h"

#include "platform/sys/Registration.h"

namespace {
IPageRuntimeServices* g_services = nullptr;
}

void SetPageRuntimeServices(IPageRuntimeServices* services) { g_services = services; }

IPageRuntimeServices* GetPageRuntimeServices() { return sys::Registered(g_services, "SetPageRuntimeServices"); }
