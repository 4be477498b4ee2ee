// The page runtime's answers to what the title model and the content
// objects ask of it; registered at start-up with SetPageRuntimeServices.
#pragma once
#include "model/PageRuntimeServices.h"

class CPageRuntimeServices : public IPageRuntimeServices {
 public:
  // The media players are checked by the media windows; until they exist
  // every title counts as playable.
  bool CheckTitleMediaSupport(CTitleData* title) override { return true; }
  bool CheckFlashAvailable(CTitleData* title) override { return true; }
  void GetVisitedState(CBaseObject* container, int32_t& state, int32_t flags) override;
};

// The one instance, registered; answers it. Also lets media wait for their
// page to be shown and words the rich-text kit's lack-of-memory message.
CPageRuntimeServices* RegisterPageRuntimeServices();
