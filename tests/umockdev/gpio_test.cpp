// The radio's power line through the real libgpiod, against a GPIO chip emulated by umockdev: a
// /dev/gpiochipN node with its sysfs record (what libgpiod checks before it opens a chip), whose
// GPIO v1 ioctls (chip and line information, the line request, the line's values) the test
// answers as the kernel does. The radio is reached through the double of i2c-dev, and has power
// only while the emulated line is on.
//
// A line request gives the program a new descriptor, which umockdev cannot make: the test opens
// the chip's node once more for it, so that the line's own ioctls reach the test too, and the
// line counts as given back once that descriptor is closed.
//
// The test runs under umockdev's preload: started without it, it starts itself again with it.
#include <fcntl.h>
#include <gpiod.h>
#include <linux/gpio.h>
#include <signal.h>
#include <sys/stat.h>
#include <umockdev.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/batch.h"
#include "app/list_ports.h"
#include "app/options.h"
#include "harness.h"
#include "model/channel.h"
#include "model/settings.h"
#include "ordinary_user.h"
#include "platform/clock.h"
#include "platform/gpio.h"
#include "radio/bus.h"
#include "radio/commands.h"
#include "radio/gpio_power.h"
#include "radio/i2c_bus.h"
#include "random_radio.h"
#include "sim/sim.h"
#include "sim/sim_i2c.h"
#include "stdpanel/panels.h"
#include "temp_dir.h"
#include "umockdev_preload.h"

namespace {

// ---- the emulated chip -------------------------------------------------------------------------
struct emulated_chip {
  std::string name;
  unsigned lines = 32;
  std::string label = "gpio-emulated";
  std::map<unsigned, std::string> held_by;  // lines another program holds, and its name

  struct request {
    unsigned offset;
    uint32_t flags;
    std::string consumer;
  };
  struct level {
    bool on;      // the line's value as libgpiod gives it (active low taken into account)
    uint64_t at;  // clock_now_ms()
  };
  std::mutex mutex;  // the answers run on umockdev's thread
  std::vector<request> requests;
  std::vector<level> levels;             // the request's level, then every level set
  std::vector<UMockdevIoctlClient*> line_handles;  // referenced; one per request granted
  unsigned opened = 0;                   // every opening of the node, the line handles' too
  std::function<void(bool)> on_level;    // called with every level the line takes
  pid_t stop_on_first_set = 0;           // SIGTERM to this process when the radio is brought up

  explicit emulated_chip(std::string name_) : name(std::move(name_)) {}
  ~emulated_chip() {
    for (UMockdevIoctlClient* c : line_handles) g_object_unref(c);
  }
  bool all_released() {
    std::lock_guard<std::mutex> lock(mutex);
    for (UMockdevIoctlClient* c : line_handles)
      if (umockdev_ioctl_client_get_connected(c)) return false;
    return true;
  }
  std::vector<bool> level_values() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<bool> v;
    for (const level& l : levels) v.push_back(l.on);
    return v;
  }

  void take(bool on) {
    levels.push_back({on, clock_now_ms()});
    if (on_level) on_level(on);
  }

  // Pre: `client` asked `request` of the chip or of a line handle it gave out.
  bool answer(UMockdevIoctlClient* client, unsigned long request) {
    std::lock_guard<std::mutex> lock(mutex);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    UMockdevIoctlData* resolved = nullptr;  // the argument's struct; written back on completion
    auto data = [&](size_t size) -> uint8_t* {
      GError* error = nullptr;
      resolved = umockdev_ioctl_data_resolve(arg, 0, size, &error);
      if (!resolved) g_error_free(error);
      return resolved ? resolved->data : nullptr;
    };
    int result = 0, error = 0;
    if (request == GPIO_GET_CHIPINFO_IOCTL) {
      auto* info = reinterpret_cast<gpiochip_info*>(data(sizeof(gpiochip_info)));
      std::snprintf(info->name, sizeof info->name, "%s", name.c_str());
      std::snprintf(info->label, sizeof info->label, "%s", label.c_str());
      info->lines = lines;
    } else if (request == GPIO_GET_LINEINFO_IOCTL) {
      auto* info = reinterpret_cast<gpioline_info*>(data(sizeof(gpioline_info)));
      if (info->line_offset >= lines) {
        result = -1, error = EINVAL;
      } else if (auto h = held_by.find(info->line_offset); h != held_by.end()) {
        info->flags = GPIOLINE_FLAG_KERNEL | GPIOLINE_FLAG_IS_OUT;
        std::snprintf(info->consumer, sizeof info->consumer, "%s", h->second.c_str());
      }
    } else if (request == GPIO_GET_LINEHANDLE_IOCTL) {
      auto* r = reinterpret_cast<gpiohandle_request*>(data(sizeof(gpiohandle_request)));
      if (r->lines != 1 || r->lineoffsets[0] >= lines) {
        result = -1, error = EINVAL;
      } else if (held_by.count(r->lineoffsets[0])) {
        result = -1, error = EBUSY;
      } else {
        requests.push_back({r->lineoffsets[0], r->flags, r->consumer_label});
        // The line's descriptor: the node opened once more, so that its ioctls come here too.
        r->fd = open(("/dev/" + name).c_str(), O_RDWR | O_CLOEXEC);
        if (r->flags & GPIOHANDLE_REQUEST_OUTPUT) take(r->default_values[0] != 0);
      }
    } else if (request == GPIOHANDLE_SET_LINE_VALUES_IOCTL) {
      auto* d = reinterpret_cast<gpiohandle_data*>(data(sizeof(gpiohandle_data)));
      take(d->values[0] != 0);
      if (stop_on_first_set && levels.size() == 2) kill(stop_on_first_set, SIGTERM);
    } else {
      result = -1, error = ENOTTY;
    }
    umockdev_ioctl_client_complete(client, result, error);
    if (resolved) g_object_unref(resolved);
    return true;
  }
};

gboolean on_ioctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer chip) {
  return static_cast<emulated_chip*>(chip)->answer(client, umockdev_ioctl_client_get_request(client));
}

void on_connect(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
  auto* chip = static_cast<emulated_chip*>(data);
  std::lock_guard<std::mutex> lock(chip->mutex);
  // The openings after a request granted are the line handles.
  if (chip->line_handles.size() < chip->requests.size())
    chip->line_handles.push_back(static_cast<UMockdevIoctlClient*>(g_object_ref(client)));
  ++chip->opened;
}

// ---- the testbed -------------------------------------------------------------------------------
struct quiet_progress : progress_sink {
  int stop_after = -1;  // channels done before the user asks to stop; -1: never
  int done_so_far = 0;
  void phase(radio_phase) override {}
  void done(int d, int) override { done_so_far = d; }
  bool stop_requested() override { return stop_after >= 0 && done_so_far >= stop_after; }
};
struct kept_messages : message_sink {
  std::vector<std::string> lines;
  void message(const char* text) override { lines.emplace_back(text); }
  void capacity_exceeded(int, int) override { lines.emplace_back("capacity"); }
};

struct emulated_gpio : ::testing::Test {
  UMockdevTestbed* testbed = nullptr;
  std::vector<UMockdevIoctlBase*> handlers;
  emulated_chip chip0{"gpiochip0"};
  headless_session session;
  panel_recorder panels;
  temp_state_home state;
  sim_i2c_kernel kernel;
  i2c_bus adapter{kernel.device, i2c_default_address};
  std::vector<unsigned long> calls_at_level;  // the adapter's transfers when each level came

  void SetUp() override {
    testbed = umockdev_testbed_new();
    add_chip(chip0, 0);
    kernel.radio_on = false;
    chip0.on_level = [&](bool on) {
      kernel.radio_on = on;
      calls_at_level.push_back(kernel.calls);
    };
    set_panel_recorder(&panels);
    set_virtual_clock(true);
    set_i2c_kernel(&kernel);
    reset_radio_settings();
    new_channel_list();
  }
  void TearDown() override {
    use_radio_bus(nullptr);
    set_i2c_kernel(nullptr);
    set_virtual_clock(false);
    set_panel_recorder(nullptr);
    reset_radio_settings();
    new_channel_list();
    for (UMockdevIoctlBase* h : handlers) g_object_unref(h);
    g_object_unref(testbed);
  }

  // The chip's node /dev/NAME (character device 254:minor), its sysfs record and its answers.
  void add_chip(emulated_chip& chip, int minor) {
    const std::string record = "P: /devices/platform/gpio-emulated." + std::to_string(minor) + "/" +
                               chip.name + "\nN: " + chip.name + "\nE: DEVNAME=/dev/" + chip.name +
                               "\nE: SUBSYSTEM=gpio\nA: dev=254:" + std::to_string(minor) +
                               "\\n\n";
    GError* error = nullptr;
    ASSERT_TRUE(umockdev_testbed_add_from_string(testbed, record.c_str(), &error));
    UMockdevIoctlBase* h = umockdev_ioctl_base_new();
    g_signal_connect(h, "handle-ioctl", G_CALLBACK(on_ioctl), &chip);
    g_signal_connect(h, "client-connected", G_CALLBACK(on_connect), &chip);
    ASSERT_TRUE(umockdev_testbed_attach_ioctl(testbed, ("/dev/" + chip.name).c_str(), h, &error));
    handlers.push_back(h);
  }
  std::string root() {
    gchar* r = umockdev_testbed_get_root_dir(testbed);
    std::string s = r;
    g_free(r);
    return s;
  }
  // The line handles are closed on the program's side; umockdev sees it a little later.
  bool released(emulated_chip& chip) {
    for (int i = 0; i < 200; ++i) {
      if (chip.all_released()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // A table of 200 channels from a random radio, read through the writer's simulation.
  void full_table() {
    image_maker maker(91);
    eeprom_image full = maker.full_table();
    sim_radio r;
    r.chip.memory = full;
    set_port_backend(&r);
    quiet_progress p;
    kept_messages m;
    ASSERT_EQ(read_radio(p, m), radio_result::done);
    set_port_backend(nullptr);
    kernel.chip.memory = sim_radio::empty_image();
  }
};

TEST_F(emulated_gpio, a_write_switches_the_line_as_the_writer_switches_the_radio) {
  full_table();
  gpio_powered_bus bus(adapter, {"gpiochip0", 17, true});
  use_radio_bus(&bus);
  quiet_progress p;
  kept_messages m;
  ASSERT_EQ(write_radio(p, m, "full.rmp"), radio_result::done);
  EXPECT_TRUE(panels.errors.empty()) << panels.errors.front();
  ASSERT_TRUE(released(chip0));
  // One request: line 17 as an output, active low, for rmp.
  ASSERT_EQ(chip0.requests.size(), 1u);
  EXPECT_EQ(chip0.requests[0].offset, 17u);
  EXPECT_EQ(chip0.requests[0].flags, uint32_t(GPIOHANDLE_REQUEST_OUTPUT | GPIOHANDLE_REQUEST_ACTIVE_LOW));
  EXPECT_EQ(chip0.requests[0].consumer, "rmp");
  // Off before (the emulated line starts low and nothing asked it on), on at the request, on as
  // the radio is brought up, then the restart's off and on.
  ASSERT_EQ(chip0.level_values(), (std::vector<bool>{true, true, false, true}));
  // Nothing went to the radio before it was brought up, nor after it went off.
  ASSERT_EQ(calls_at_level.size(), 4u);
  EXPECT_EQ(calls_at_level[1], 0u);
  EXPECT_EQ(calls_at_level[2], kernel.calls);
  EXPECT_GT(kernel.calls, 200u);
  const auto& l = chip0.levels;
  EXPECT_GE(l[3].at, l[2].at + radio_power_down_ms);
  // The power-up wait: the radio's information block is read no sooner than 3 s after it is on,
  // and the whole Write took the restart's 4 s after the line went off.
  EXPECT_GE(clock_now_ms(), l[3].at + radio_power_up_ms);
  EXPECT_GE(l[2].at, l[1].at + radio_power_up_ms);
  // The radio took the table: a Read through the line gives it back.
  const std::vector<std::string> rows = channel_rows();
  new_channel_list();
  ASSERT_EQ(read_radio(p, m), radio_result::done);
  EXPECT_EQ(channel_rows(), rows);
  ASSERT_TRUE(released(chip0));
  EXPECT_EQ(chip0.requests.size(), 2u);
}

TEST_F(emulated_gpio, a_stopped_write_leaves_the_line_off_and_given_back) {
  full_table();
  gpio_powered_bus bus(adapter, {"gpiochip0", 4, false});
  use_radio_bus(&bus);
  quiet_progress p;
  p.stop_after = 30;
  kept_messages m;
  ASSERT_EQ(write_radio(p, m, "full.rmp"), radio_result::interrupted);
  ASSERT_TRUE(released(chip0));
  EXPECT_EQ(chip0.requests.at(0).flags, uint32_t(GPIOHANDLE_REQUEST_OUTPUT));
  EXPECT_EQ(chip0.level_values(), (std::vector<bool>{true, true, false}));
  EXPECT_FALSE(kernel.radio_on);
}

// The command runs in the test's own process: the line's descriptor is the test's (see above),
// and would mean nothing in another process.
TEST_F(emulated_gpio, sigterm_during_a_write_without_the_screen_leaves_the_line_off) {
  temp_dir dir{"rmp-gpio-batch"};
  const std::string err = (dir.path / "err").string();
  gpio_powered_bus bus(adapter, {"gpiochip0", 17, false});
  use_radio_bus(&bus);
  options o;
  o.command = batch_command::write;
  o.command_file = std::string(RMP_SOURCE_DIR) + "/tests/fixtures/golden.rmp";
  std::FILE* e = std::fopen(err.c_str(), "w");
  std::FILE* out = std::fopen("/dev/null", "w");
  batch_streams io{out, e, stdin, false, nullptr};
  kernel.chip.memory = sim_radio::empty_image();
  // The signal comes as the radio is brought up.
  chip0.stop_on_first_set = getpid();
  const int status = run_batch(o, io);
  std::fclose(e);
  std::fclose(out);
  signal(SIGTERM, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  signal(SIGHUP, SIG_DFL);
  EXPECT_EQ(status, batch_failed) << read_file(err);
  EXPECT_TRUE(released(chip0));
  // On, on as it is brought up, then off: the write never finished, and the radio is off.
  EXPECT_EQ(chip0.level_values(), (std::vector<bool>{true, true, false}));
  EXPECT_FALSE(kernel.radio_on);
  // The Write stopped before it changed the radio.
  EXPECT_EQ(kernel.chip.memory, sim_radio::empty_image());
}

TEST_F(emulated_gpio, each_fault_is_refused_with_its_message_before_anything_is_sent) {
  emulated_chip small{"gpiochip1"};
  small.lines = 8;
  small.held_by[3] = "gpioset";
  add_chip(small, 1);
  // A character device that is not a GPIO chip, named like one: never opened.
  emulated_chip other{"gpiochip7"};
  {
    GError* error = nullptr;
    ASSERT_TRUE(umockdev_testbed_add_from_string(
        testbed,
        "P: /devices/virtual/tty/gpiochip7\nN: gpiochip7\nE: DEVNAME=/dev/gpiochip7\n"
        "E: SUBSYSTEM=tty\nA: dev=4:71\\n\n",
        &error));
    UMockdevIoctlBase* h = umockdev_ioctl_base_new();
    g_signal_connect(h, "handle-ioctl", G_CALLBACK(on_ioctl), &other);
    g_signal_connect(h, "client-connected", G_CALLBACK(on_connect), &other);
    ASSERT_TRUE(umockdev_testbed_attach_ioctl(testbed, "/dev/gpiochip7", h, &error));
    handlers.push_back(h);
  }
  const std::string sys_file = root() + "/sys/devices/platform/gpio-emulated.0/gpiochip0/dev";
  struct {
    const char* what;
    gpio_line_name line;
    std::string says;
  } faults[] = {
      {"line held", {"gpiochip1", 3, false}, "gpiochip1:3 In Use by Another Program (\"gpioset\")"},
      {"no such line", {"gpiochip1", 17, false}, "gpiochip1 Has No Line 17 (It Has Lines 0 to 7)"},
      {"no such chip", {"gpiochip9", 17, false}, "gpiochip9: No Such GPIO Chip"},
      {"another device", {"gpiochip7", 1, false},
       "/dev/gpiochip7: Not a GPIO Chip (It Is a character device that is not a GPIO chip)"},
      {"a path to a regular file", {sys_file, 1, false}, sys_file + ": Not a GPIO Chip (It Is a regular file)"},
  };
  kernel.chip.memory = sim_radio::empty_image();
  for (const auto& f : faults) {
    SCOPED_TRACE(f.what);
    gpio_powered_bus bus(adapter, f.line);
    use_radio_bus(&bus);
    panels.errors.clear();
    kernel.calls = 0;
    quiet_progress p;
    kept_messages m;
    EXPECT_EQ(read_radio(p, m), radio_result::no_radio);
    ASSERT_FALSE(panels.errors.empty());
    EXPECT_EQ(panels.errors.front().substr(0, f.says.size()), f.says);
    EXPECT_EQ(kernel.calls, 0u);
    EXPECT_EQ(kernel.opens, kernel.closes);
  }
  EXPECT_TRUE(small.requests.empty());
  EXPECT_EQ(other.opened, 0u);
  EXPECT_TRUE(chip0.levels.empty());
}

TEST_F(emulated_gpio, a_user_who_may_not_open_the_chip_is_told_of_the_group) {
  // The ordinary user reaches the testbed, and umockdev's socket for the node, but the node
  // itself is root's.
  const std::string r = root();
  for (const auto& e : std::filesystem::recursive_directory_iterator(r)) {
    if (e.is_symlink()) continue;
    if (e.is_directory()) chmod(e.path().c_str(), 0755);
    if (e.is_socket()) chmod(e.path().c_str(), 0777);
  }
  chmod(r.c_str(), 0755);
  const std::string said = in_child(true, [] {
    gpio_power_line line;
    line.name = {"gpiochip0", 17, false};
    std::string error;
    if (gpio_request(line, true, error)) return std::string("requested");
    return error;
  });
  EXPECT_EQ(said.rfind("/dev/gpiochip0: Permission Denied (Group gpio: adduser ", 0), 0u) << said;
  EXPECT_TRUE(chip0.requests.empty());
}

TEST_F(emulated_gpio, list_ports_names_each_chip_with_its_label_and_lines) {
  emulated_chip second{"gpiochip2"};
  second.label = "pinctrl-bcm2711";
  second.lines = 58;
  add_chip(second, 2);
  char* text = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  list_ports({}, "/sys", false, 0x50, out);
  std::fclose(out);
  const std::string listed(text, size);
  std::free(text);
  EXPECT_NE(listed.find("gpiochip0\t/dev/gpiochip0\tgpio-emulated\t32 lines\n"
                        "gpiochip2\t/dev/gpiochip2\tpinctrl-bcm2711\t58 lines\n"),
            std::string::npos)
      << listed;
  EXPECT_TRUE(chip0.requests.empty());
}

}  // namespace

int main(int argc, char** argv) {
  // The emulation works only with umockdev's preload in the process from its start.
  if (!umockdev_preloaded()) {
    add_umockdev_preload();
    execv("/proc/self/exe", argv);
    std::perror("execv");
    return 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
