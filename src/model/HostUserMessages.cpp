/*
 * Captions each message box with the running application's title, or with a string-table title
 * when there is no application or its title is empty.
 */
#include "model/HostUserMessages.h"

#include "common/StringIds.h"
#include "model/AppCommon.h"
#include "platform/sys/StringTable.h"
#include "platform/ui/Host.h"

int CHostUserMessages::ShowMessage(const WString& text, UINT type) {
  const CAppCommon* app = CAppCommon::Instance();
  const WString caption = app && !app->m_strAppTitle.IsEmpty() ? app->m_strAppTitle : LoadResString(IDS_APP_TITLE);
  return host::MessageBox(nullptr, text, caption, type);
}
