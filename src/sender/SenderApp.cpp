#include "sender/SenderApp.h"

#include "actions/SubmitResults.h"
#include "common/InstalledLanguage.h"
#include "common/StringIds.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/FilePath.h"
#include "platform/sys/StringTable.h"
#include "platform/ui/Host.h"
#include "sender/ResultSenderDlg.h"
#include "sender/SenderStrings.h"

bool CSenderApp::GetOptionValue(const std::vector<WString>& args, std::u16string_view option, WString* value) {
  for (const WString& arg : args) {
    std::u16string_view a = arg.view();
    // A flag is a whole argument; a value option begins one. Option words
    // inside another option's value switch nothing.
    if (!value) {
      if (a == option) return true;
      continue;
    }
    if (!a.starts_with(option)) continue;
    std::u16string_view rest = a.substr(option.size());
    if (!rest.empty() && rest.front() == u'"') {
      if (rest.size() < 2 || rest.back() != u'"') return false;
      rest = rest.substr(1, rest.size() - 2);
    }
    *value = WString(rest);
    return true;
  }
  return false;
}

void CSenderApp::ReadOptions(const std::vector<WString>& args) {
  m_strAppName = LoadSenderString(IDS_SENDER_TITLE);
  if (args.empty()) return;
  GetOptionValue(args, u"/TITLE=", &m_strTitle);
  GetOptionValue(args, u"/DIR=", &m_strDir);
  GetOptionValue(args, u"/SUBJECT=", &m_strSubject);
  if (GetOptionValue(args, u"/Q", nullptr)) m_bShowRemoveIcon = false;
  if (GetOptionValue(args, u"/DISCONN", nullptr)) {
    m_bDisconn = true;
    m_strAppName = LoadSenderString(IDS_SENDER_COURSE_TITLE);
  }
  if (GetOptionValue(args, u"/DEBUG", nullptr)) m_bDebug = true;
}

std::vector<uint32_t> CSenderApp::LoadLanguagePack() {
  // The company and product are the program's own first two strings.
  WString path;
  const WString company(BuiltInSenderString(IDS_COMPANY_NAME)), product(BuiltInSenderString(IDS_SENDER_PRODUCT_NAME));
  const WString program = WString::FromUtf8(m_programPath);
  if (!FindLanguageResourceDll(company, product, path, nullptr, m_programPath.empty() ? nullptr : &program)) return {};
  LanguagePack pack;
  // A pack that cannot be read is ignored, as a library that does not load.
  if (!ReadLanguagePack(path, &pack)) return {};
  m_strLanguagePack = path;
  vendule::sys::SetLanguageDialogTexts(pack.dialogTexts);
  return vendule::sys::SetLanguageStrings(pack.strings, BuiltInSenderString);
}

int CSenderApp::Run(const std::vector<std::string>& args) {
  LoadLanguagePack();
  // The pack is given up at the end, as the library is freed at exit.
  struct Release {
    ~Release() { vendule::sys::ClearLanguageStrings(); }
  } release;
  std::vector<WString> wide;
  wide.reserve(args.size());
  for (const std::string& a : args) wide.push_back(WString::FromUtf8(a));
  ReadOptions(wide);
  m_bUnattended = dynamic_cast<host::HeadlessHost*>(host::Current()) != nullptr;
  SubmitSettings settings = GetSubmitSettings();
  settings.appTitle = m_strAppName;
  SetSubmitSettings(settings);
  if (m_strTitle.IsEmpty() || m_strDir.IsEmpty()) {
    host::MessageBox(nullptr,
                     LoadSenderString(m_bDisconn ? IDS_SENDER_BAD_COURSE_ARGUMENTS : IDS_SENDER_BAD_TEST_ARGUMENTS),
                     m_strAppName, MB_OK);
    m_nDialogResult = 2;
    return ExitCodeFor(m_nDialogResult);
  }
  CResultSenderDlg dialog(this);
  m_nDialogResult = dialog.DoModal();
  return ExitCodeFor(m_nDialogResult);
}
