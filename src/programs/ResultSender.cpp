// ResultSender: submits the stored results that could not be sent.
#include <string>
#include <vector>

#include "platform/hostgtk/GtkHost.h"
#include "sender/SenderApp.h"

int main(int argc, char** argv) {
  std::unique_ptr<host::IHost> host = hostgtk::CreateStartupHost();
  std::vector<std::string> args(argv + 1, argv + argc);
  CSenderApp app;
  return app.Run(args);
}
