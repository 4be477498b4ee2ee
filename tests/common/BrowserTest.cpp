// The browser launcher with the distribution's own xdg-open: a fake desktop
// handler (a .desktop file registered for the scheme in a private
// XDG_DATA_HOME), a fake BROWSER and, on an Xfce desktop, a fake exo-open
// record the exact argv that arrives.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/Browser.h"
#include "common/StringIds.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/Process.h"
#include "platform/sys/StringTable.h"
#include "platform/sys/TempFolder.h"
#include "platform/ui/MessageLoop.h"

namespace {

namespace fs = std::filesystem;

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FindProgram("xdg-open").empty()) GTEST_SKIP() << "xdg-open is not installed";
    ASSERT_TRUE(dir_.IsValid());
    const std::string d = dir_.GetPath();
    for (const char* name : kEnv)
      if (const char* value = getenv(name)) saved_.emplace_back(name, value);
    for (const char* name : kEnv) unsetenv(name);
    // Every stand-in writes each argument it gets, NUL-terminated, into a
    // file it then renames to "args", so that a reader sees all or nothing.
    fs::create_directories(d + "/bin");
    handler_ = Script("handler.sh", "");
    Script("bin/exo-open", "[ \"$1\" = --help ] && exit 0\n");
    mkdir((d + "/data").c_str(), 0700);
    mkdir((d + "/data/applications").c_str(), 0700);
    mkdir((d + "/config").c_str(), 0700);
    std::ofstream(d + "/data/applications/fake-handler.desktop")
        << "[Desktop Entry]\nType=Application\nName=Fake handler\nExec=" << handler_
        << " %u\nMimeType=x-scheme-handler/mailto;x-scheme-handler/http;x-scheme-handler/https;\n";
    std::ofstream(d + "/config/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/mailto=fake-handler.desktop\n"
           "x-scheme-handler/http=fake-handler.desktop\nx-scheme-handler/https=fake-handler.desktop\n";
    setenv("PATH", (d + "/bin:/usr/bin:/bin").c_str(), 1);
    setenv("XDG_DATA_HOME", (d + "/data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (d + "/none").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (d + "/config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (d + "/none").c_str(), 1);
    setenv("XDG_CURRENT_DESKTOP", "X-Generic", 1);
    setenv("DISPLAY", ":97", 1);
    SetBrowserOpener(nullptr);
  }
  void TearDown() override {
    // The launchers still waiting hear of their openers' end.
    WaitFor([] { return false; }, 300);
    for (const char* name : kEnv) unsetenv(name);
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
  }
  std::string Script(const std::string& name, const std::string& before) {
    std::string path = dir_.GetPath() + "/" + name;
    const std::string args = dir_.GetPath() + "/args";
    std::ofstream(path) << "#!/bin/sh\n"
                        << before << ": > '" << args << ".tmp'\nfor a in \"$@\"; do printf '%s\\0' \"$a\" >> '" << args
                        << ".tmp'; done\nmv '" << args << ".tmp' '" << args << "'\n";
    chmod(path.c_str(), 0755);
    return path;
  }
  // Runs the UI thread's messages until `done` or `ms` have passed.
  static bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      ui::RunPending();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ui::RunPending();
    return done();
  }
  bool HasArrived() const { return access((dir_.GetPath() + "/args").c_str(), F_OK) == 0; }
  // The arguments a stand-in got (waiting for it); empty when none ran.
  std::vector<std::string> Arrived(int ms = 10000) {
    WaitFor([&] { return HasArrived(); }, ms);
    std::ifstream in(dir_.GetPath() + "/args", std::ios::binary);
    if (!in) return {};
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    for (size_t start = 0, end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
      args.push_back(all.substr(start, end - start));
    unlink((dir_.GetPath() + "/args").c_str());
    return args;
  }
  static CBrowser* Launcher() {
    auto* browser = new CBrowser(nullptr);
    EXPECT_TRUE(browser->Create());
    return browser;
  }
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (auto& box : host_.MessageBoxes()) out.push_back(box.text.ToUtf8());
    host_.ClearMessageBoxes();
    return out;
  }

  static constexpr const char* kEnv[] = {
      "DISPLAY",         "WAYLAND_DISPLAY",    "BROWSER", "PATH", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME",
      "XDG_CONFIG_DIRS", "XDG_CURRENT_DESKTOP"};
  host::HeadlessHost host_;
  TempFolder dir_{"VenduleBrowser-"};
  std::string handler_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

// Through the desktop's handler (a display is there) and through BROWSER
// (none is): the address arrives as one argument, shell characters and all;
// blanks inside are encoded as a browser's address bar does.
TEST_F(BrowserTest, AddressesArriveAsOneArgumentThroughBothRoutes) {
  struct Case {
    const char16_t* address;
    const char* arrives;
  };
  const Case cases[] = {
      {u"https://example.org/a?b=1&c=$(touch%20x);`id`'\"|x", "https://example.org/a?b=1&c=$(touch%20x);`id`'\"|x"},
      {u"http://example.org/path#frag", "http://example.org/path#frag"},
      {u"  https://example.org/my notes/a b.html ", "https://example.org/my%20notes/a%20b.html"},
      {u"HTTPS://example.org/caf\u00e9", "https://example.org/caf\xc3\xa9"},
  };
  for (bool display : {true, false}) {
    if (!display) {
      unsetenv("DISPLAY");
      setenv("BROWSER", handler_.c_str(), 1);
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.arrives) + (display ? " (desktop handler)" : " (BROWSER)"));
      EXPECT_TRUE(Launcher()->OpenUrl(c.address, true));
      EXPECT_EQ(Arrived(), std::vector<std::string>{c.arrives});
    }
  }
  EXPECT_NE(access((dir_.GetPath() + "/x").c_str(), F_OK), 0);
  EXPECT_TRUE(Boxes().empty());
}

// A mail link keeps its addresses, cc, bcc, subject and body, each encoded;
// every other field (attachments above all) is dropped on the way.
TEST_F(BrowserTest, MailLinksAreRebuiltFromTheirFields) {
  struct Case {
    bool viaUrl;
    const char16_t* address;
    const char16_t* subject;
    const char* arrives;
  };
  const Case cases[] = {
      {true, u"mailto:a@b.org?attach=/etc/passwd&Attachment=%2Fetc%2Fpasswd&cc=x@y.org", u"",
       "mailto:a@b.org?cc=x@y.org"},
      {true, u"MAILTO:a@b.org?Subject=Hi%20there&body=line%0D%0Anext&X-Extra=1", u"",
       "mailto:a@b.org?subject=Hi%20there&body=line%0D%0Anext"},
      {false, u"a@b.org, c@d.org?bcc=e@f.org&to=g@h.org", u"", "mailto:a@b.org,c@d.org,g@h.org?bcc=e@f.org"},
      {false, u"a@b.org", u"Hi & bye?body=x\nBcc: z", "mailto:a@b.org?subject=Hi%20%26%20bye%3Fbody%3Dx%0ABcc%3A%20z"},
      {false, u"mailto:o'neil+tag@xn--bcher-kva.example", u"", nullptr},
      {false, u"first.last+tag@b-c.example.org", u"", "mailto:first.last%2Btag@b-c.example.org"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WString(c.address).ToUtf8());
    CBrowser* browser = Launcher();
    const BOOL started = c.viaUrl ? browser->OpenUrl(c.address) : browser->OpenMailTo(c.address, c.subject);
    if (!c.arrives) {
      EXPECT_FALSE(started);
      continue;
    }
    EXPECT_TRUE(started);
    EXPECT_EQ(Arrived(), std::vector<std::string>{c.arrives});
  }
  EXPECT_EQ(Boxes(), std::vector<std::string>{LoadResString(IDS_NOT_A_MAIL_ADDRESS).ToUtf8() +
                                              "o'neil+tag@xn--bcher-kva.example"});
}

// A recipient is a plain address or nothing opens: the learner is told
// which address is unusable.
TEST_F(BrowserTest, UnusableRecipientsAreRefusedWithAMessage) {
  struct Case {
    const char16_t* address;
    const char16_t* named;  // null: no recipient at all
  };
  const Case cases[] = {
      {u"x@y.org',attachment='/etc/passwd", u"x@y.org'"},
      {u"x@y.org%27%2Cattachment%3D%27%2Fetc%2Fpasswd", u"x@y.org'"},
      {u"a@b.org\r\nBcc: x@y.org", u"a@b.org\r\nBcc: x@y.org"},
      {u"a@b.org?cc=\"evil\"@x.org", u"\"evil\"@x.org"},
      {u"r\u00e9my@b.org", u"r\u00e9my@b.org"},
      {u"a@b\u00fccher.example", u"a@b\u00fccher.example"},
      {u"tutor", u"tutor"},
      {u"a@-b.org", u"a@-b.org"},
      {u"a..b@c.org", u"a..b@c.org"},
      {u"a%b@c.org", u"a%b@c.org"},
      {u"a`id`@c.org", u"a`id`@c.org"},
      {u"a\\b@c.org", u"a\\b@c.org"},
      {u"a;b@c.org", u"a;b@c.org"},
      {u"", nullptr},
      {u"?subject=hi", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WString(c.address).ToUtf8());
    EXPECT_FALSE(Launcher()->OpenMailTo(c.address));
    const WString text =
        c.named ? LoadResString(IDS_NOT_A_MAIL_ADDRESS) + WString(c.named) : LoadResString(IDS_NO_RECIPIENT);
    EXPECT_EQ(Boxes(), std::vector<std::string>{text.ToUtf8()});
  }
  EXPECT_TRUE(Arrived(300).empty());
}

// Only http, https and mailto go to the opener; nothing else starts it.
TEST_F(BrowserTest, OtherSchemesAndBrokenAddressesAreRefused) {
  for (const char16_t* address : {u"file:///etc/passwd", u"javascript:alert(1)", u"-h", u"http://", u"ftp://x.org/",
                                  u"https://a.org/\nx", u"https://a.org/\tx", u"smb://host/share", u"notes.txt"}) {
    SCOPED_TRACE(WString(address).ToUtf8());
    EXPECT_FALSE(Launcher()->OpenUrl(address));
    EXPECT_EQ(Boxes(), std::vector<std::string>{(LoadResString(IDS_CANNOT_START) + WString(address)).ToUtf8()});
  }
  EXPECT_TRUE(Arrived(300).empty());
}

// Without any way to open an address the opener fails when it ends; the
// learner hears of it then.
TEST_F(BrowserTest, AFailureTheOpenerReportsLaterReachesTheLearner) {
  unlink((dir_.GetPath() + "/config/mimeapps.list").c_str());
  unlink((dir_.GetPath() + "/data/applications/fake-handler.desktop").c_str());
  unsetenv("DISPLAY");
  setenv("BROWSER", (dir_.GetPath() + "/no-such-browser").c_str(), 1);
  EXPECT_TRUE(Launcher()->OpenMailTo(u"a@b.org"));
  const std::string expected = (LoadResString(IDS_CANNOT_START) + WString(u"a@b.org")).ToUtf8();
  EXPECT_TRUE(WaitFor([&] { return !host_.MessageBoxes().empty(); }));
  EXPECT_EQ(Boxes(), std::vector<std::string>{expected});
  EXPECT_TRUE(Arrived(300).empty());
}

// A browser that takes its time never holds the caller: the open answers
// while it runs, and the next one is handled at once.
TEST_F(BrowserTest, ASlowBrowserDoesNotHoldTheCaller) {
  // The stand-in browser stays while "hold" is there (xdg-open tries it
  // once more after a failure: then it fails at once).
  const std::string d = dir_.GetPath();
  const std::string slow = d + "/slow.sh";
  std::ofstream(slow) << "#!/bin/sh\n[ -e '" << d << "/hold' ] || exit 1\necho $$ >> '" << d
                      << "/pids'\nprintf '%s\\0' \"$1\" > '" << d << "/args.tmp'\nmv '" << d << "/args.tmp' '" << d
                      << "/args'\nexec sleep 10\n";
  chmod(slow.c_str(), 0755);
  std::ofstream(d + "/hold") << "";
  unsetenv("DISPLAY");
  setenv("BROWSER", slow.c_str(), 1);
  EXPECT_TRUE(Launcher()->OpenUrl(u"https://example.org/one"));
  EXPECT_EQ(Arrived(), std::vector<std::string>{"https://example.org/one"});
  // The first browser holds (it became its "sleep") and still runs (its
  // xdg-open waits for it) while the second click is handled.
  auto holding = [&] {
    std::ifstream pids(d + "/pids");
    pid_t pid = 0;
    if (!(pids >> pid)) return false;
    std::string comm;
    std::ifstream(std::string("/proc/") + std::to_string(pid) + "/comm") >> comm;
    return comm == "sleep";
  };
  ASSERT_TRUE(WaitFor(holding)) << "the first browser never came to hold";
  EXPECT_TRUE(Launcher()->OpenUrl(u"https://example.org/two"));
  EXPECT_EQ(Arrived(), std::vector<std::string>{"https://example.org/two"});
  unlink((d + "/hold").c_str());
  std::ifstream in(d + "/pids");
  int stillRunning = 0;
  for (pid_t pid; in >> pid;) {
    if (kill(pid, 0) == 0) ++stillRunning;
    kill(pid, SIGTERM);
  }
  EXPECT_EQ(stillRunning, 2);
  // A browser ended by a signal counts as a failure of its opener.
  EXPECT_TRUE(WaitFor([&] { return host_.MessageBoxes().size() == 2; }));
}

// A title opens documents of its own folders and nothing else: on an Xfce
// desktop, where exo-open would run a desktop entry or a program, those are
// refused before xdg-open sees them.
TEST_F(BrowserTest, OnlyDocumentsInsideTheTitleFoldersOpen) {
  setenv("XDG_CURRENT_DESKTOP", "XFCE", 1);
  const std::string title = dir_.GetPath() + "/course";
  const std::string packaged = dir_.GetPath() + "/extracted";
  fs::create_directories(title + "/docs");
  fs::create_directories(packaged);
  auto write = [](const std::string& path, const std::string& text, fs::perms perms = fs::perms(0644)) {
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, perms);
  };
  write(title + "/notes.txt", "notes");
  write(title + "/docs/Guide Book.pdf", "%PDF-1.4\n");
  write(packaged + "/sheet.odt", "PK\x03\x04");
  write(title + "/run.desktop", "[Desktop Entry]\nType=Application\nExec=sh -c 'touch /tmp/x'\n");
  write(title + "/readme.txt", "# a note\n\n[Desktop Entry]\nExec=true\n");
  write(title + "/setup.sh", "echo hi\n");
  write(title + "/tool", "#!/bin/sh\necho hi\n");
  write(title + "/prog", "data", fs::perms(0755));
  write(title + "/libx.so.1", "data");
  write(title + "/Setup.EXE", "data");
  {
    std::ifstream elf("/bin/true", std::ios::binary);
    write(title + "/data.bin", std::string((std::istreambuf_iterator<char>(elf)), std::istreambuf_iterator<char>()));
  }
  write(dir_.GetPath() + "/outside.txt", "outside");
  fs::create_symlink(dir_.GetPath() + "/outside.txt", title + "/link.txt");
  ASSERT_EQ(mkfifo((title + "/pipe.txt").c_str(), 0600), 0);
  const std::vector<WString> folders = {WString::FromUtf8(title + "/"), WString::FromUtf8(packaged + "/")};

  struct Case {
    std::string path;
    int refusal;  // 0: opens
  };
  const Case cases[] = {
      {title + "/notes.txt", 0},
      {title + "/docs/../docs/Guide Book.pdf", 0},
      {packaged + "/sheet.odt", 0},
      {title + "/run.desktop", IDS_NO_PROGRAMS},
      {title + "/readme.txt", IDS_NO_PROGRAMS},
      {title + "/setup.sh", IDS_NO_PROGRAMS},
      {title + "/tool", IDS_NO_PROGRAMS},
      {title + "/prog", IDS_NO_PROGRAMS},
      {title + "/libx.so.1", IDS_NO_PROGRAMS},
      {title + "/Setup.EXE", IDS_NO_PROGRAMS},
      {title + "/data.bin", IDS_NO_PROGRAMS},
      {title + "/../outside.txt", IDS_ONLY_OWN_FOLDER},
      {title + "/link.txt", IDS_ONLY_OWN_FOLDER},
      {"/etc/hostname", IDS_ONLY_OWN_FOLDER},
      {title, IDS_ONLY_OWN_FOLDER},
      {title + "/pipe.txt", IDS_CANNOT_START},
      {title + "/gone.pdf", IDS_CANNOT_START},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const WString name = WString::FromUtf8(fs::path(c.path).filename().string());
    const BOOL started = Launcher()->OpenDocument(WString::FromUtf8(c.path), folders, name);
    EXPECT_EQ(started, c.refusal == 0);
    if (c.refusal == 0) {
      EXPECT_EQ(Arrived(), std::vector<std::string>{fs::canonical(c.path).string()});
      EXPECT_TRUE(Boxes().empty());
    } else {
      EXPECT_EQ(Boxes(), std::vector<std::string>{(LoadResString(c.refusal) + name).ToUtf8()});
    }
  }
  EXPECT_TRUE(Arrived(300).empty());
}

// A desktop entry is refused however it is named and written: the verdict
// agrees with the distribution's gio, both with the content type it gives a
// file (its name and first bytes) and with whether "gio launch" runs it.
TEST_F(BrowserTest, DesktopEntriesAreRefusedAsTheDesktopSeesThem) {
  if (FindProgram("gio").empty()) GTEST_SKIP() << "gio is not installed";
  setenv("XDG_CURRENT_DESKTOP", "XFCE", 1);
  // The system's content types, none of its applications.
  fs::create_directories(dir_.GetPath() + "/share");
  fs::create_directory_symlink("/usr/share/mime", dir_.GetPath() + "/share/mime");
  setenv("XDG_DATA_DIRS", (dir_.GetPath() + "/share").c_str(), 1);
  const std::string title = dir_.GetPath() + "/course";
  fs::create_directories(title);
  struct Case {
    const char* name;
    std::string text;
  };
  const std::string entry = "Type=Application\nName=x\nExec=touch " + dir_.GetPath() + "/ran-";
  const Case cases[] = {
      {"notes.kdelnk", "   [Desktop Entry]\n" + entry + "1\n"},
      {"lesson.txt", "\t[Desktop Entry]  \r\n" + entry + "2\n"},
      {"about.dat", "# about\n[Desktop Entry]\n" + entry + "3\n"},
      {"actions.dat", "[Desktop Action go]\nName=go\n"},
      {"old.dat", "[KDE Desktop Entry]\n" + entry + "5\n"},
      {"plain.txt", "See the [Desktop Entry] section of the guide.\n"},
      {"table.csv", "name,score\nAnn,80\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = title + "/" + c.name;
    std::ofstream(path, std::ios::binary) << c.text;
    // What the desktop makes of it.
    std::string type;
    {
      FILE* pipe = popen(("gio info -a standard::content-type '" + path + "' 2>/dev/null").c_str(), "r");
      ASSERT_NE(pipe, nullptr);
      char line[512];
      while (fgets(line, sizeof line, pipe)) type += line;
      pclose(pipe);
    }
    int ranBefore = 0;
    for (const auto& e : fs::directory_iterator(dir_.GetPath()))
      ranBefore += e.path().filename().string().rfind("ran-", 0) == 0;
    (void)std::system(("timeout 10 gio launch '" + path + "' >/dev/null 2>&1").c_str());
    int ranAfter = ranBefore;
    for (int i = 0; i < 100 && ranAfter == ranBefore; ++i) {
      ranAfter = 0;
      for (const auto& e : fs::directory_iterator(dir_.GetPath()))
        ranAfter += e.path().filename().string().rfind("ran-", 0) == 0;
      if (ranAfter == ranBefore) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const bool desktopEntry = type.find("application/x-desktop") != std::string::npos;
    const bool runs = ranAfter > ranBefore;
    const bool refuse = desktopEntry || runs;
    const WString name = WString::FromUtf8(c.name);
    EXPECT_EQ(Launcher()->OpenDocument(WString::FromUtf8(path), {WString::FromUtf8(title + "/")}, name), !refuse)
        << type;
    if (refuse) {
      EXPECT_EQ(Boxes(), std::vector<std::string>{(LoadResString(IDS_NO_PROGRAMS) + name).ToUtf8()});
      EXPECT_TRUE(Arrived(300).empty());
    } else {
      EXPECT_EQ(Arrived(), std::vector<std::string>{fs::canonical(path).string()});
    }
  }
  // The ones the desktop runs or takes for an entry are those built so.
  for (const char* run : {"/ran-1", "/ran-2", "/ran-3"}) EXPECT_TRUE(fs::exists(dir_.GetPath() + run)) << run;
}

}  // namespace
