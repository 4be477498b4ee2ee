// What the title model and the content objects ask of the page runtime,
// which lives in a library above them: the page runtime implements this
// interface and registers it at start-up; tests register their own.
#pragma once
#include <cstdint>

class CBaseObject;
class CTitleData;

class IPageRuntimeServices {
 public:
  virtual ~IPageRuntimeServices() = default;

  // Checks the players that the title's media flags ask for, once after
  // every load; the loaders ignore the answer.
  virtual bool CheckTitleMediaSupport(CTitleData* title) = 0;
  // Checks that Flash animations can be shown when the title has any.
  virtual bool CheckFlashAvailable(CTitleData* title) = 0;
  // 0 when no page of the container (or the page itself) was visited, 1 when
  // some were, 2 when all were.
  virtual void GetVisitedState(CBaseObject* container, int32_t& state, int32_t flags) = 0;
};

// Not owned; none clears the registration.
void SetPageRuntimeServices(IPageRuntimeServices* services);
// The registration, to be used: a debug build stops while there is none; a
// release build answers none (platform/sys/Registration.h).
IPageRuntimeServices* GetPageRuntimeServices();
