// Every test program keeps what the program stores per user (its own RMP.CFG, backups, the
// history) in a directory of its own, removed when the program ends: a test never reads or
// changes the files of the user who runs it, and test programs running side by side never see
// each other's choices. A test that looks at these files sets the variables itself.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

struct private_home {
  std::filesystem::path dir;

  private_home() {
    std::string name = (std::filesystem::temp_directory_path() / "rmp-user-XXXXXX").string();
    if (!::mkdtemp(name.data())) std::abort();
    dir = name;
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
  }
  ~private_home() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

const private_home home;

}  // namespace
