#include "wayland_pixels.h"

#include <SDL_syswm.h>
#include <SDL_vulkan.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace pc {

namespace {

constexpr int bytes_per_pixel = 4;
constexpr uint32_t damage_buffer_since = 4;  // wl_surface version
constexpr uint32_t compositor_version = damage_buffer_since;

struct shm_buffer {
  wl_buffer* buffer = nullptr;
  uint32_t* pixels = nullptr;
  SDL_Surface* surface = nullptr;  // the pixels, to draw into
  size_t bytes = 0;
  int width = 0, height = 0;
  bool busy = false;  // committed, not yet released by the compositor
};

struct wayland_state {
  SDL_Window* window = nullptr;
  wl_display* display = nullptr;
  wl_surface* window_surface = nullptr;  // SDL's
  wl_event_queue* queue = nullptr;
  wl_registry* registry = nullptr;
  wl_shm* shm = nullptr;
  wl_compositor* compositor = nullptr;
  wl_subcompositor* subcompositor = nullptr;
  // The picture is shown on a surface of its own over SDL's, committed alone. SDL asks the
  // compositor for a frame callback on its surface after every frame, and has every commit of it
  // damage the whole window: each picture committed there woke the program once more when the
  // compositor had drawn it, and had it redraw the whole window for a few digits.
  wl_surface* picture_surface = nullptr;
  wl_subsurface* subsurface = nullptr;
  SDL_PixelFormat* format = nullptr;  // of every buffer
  int width = 0, height = 0;          // the window's, as last measured
  // The one buffer of the picture, of the present size. Its changes are drawn into it where it is
  // and committed again with their damage: a compositor that keeps a copy (mutter) has given it
  // back by then; one that reads it where it is (Weston) keeps it while it is attached, and
  // reads the changes at its next repaint, which the commit asks for. A second buffer to take
  // turns with would be given back at every change, and wake the program once more each time.
  shm_buffer* picture = nullptr;
  // SDL's surface holds a blank buffer of the window's size beneath the picture, so that the
  // window is mapped, its geometry valid and its input region whole before and between pictures.
  shm_buffer* blank = nullptr;
  // Buffers of an earlier size: each one is destroyed once the compositor has released it and no
  // surface holds it, since a commit that keeps a destroyed buffer fails in the compositor (SDL
  // commits its surface at times of its own: a configure, a change of full-screen).
  std::vector<shm_buffer*> retired;
};

wayland_state wl;

void global_added(void*, wl_registry* registry, uint32_t name, const char* interface,
                  uint32_t version) {
  if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    wl.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    wl.compositor = static_cast<wl_compositor*>(wl_registry_bind(
        registry, name, &wl_compositor_interface, std::min(version, compositor_version)));
  } else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0) {
    wl.subcompositor = static_cast<wl_subcompositor*>(
        wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
  }
}
void global_removed(void*, wl_registry*, uint32_t) {}
constexpr wl_registry_listener registry_listener = {global_added, global_removed};

// Runs only when wl.queue is dispatched, which after opening happens in free_buffer alone.
void buffer_released(void* data, wl_buffer*) {
  static_cast<shm_buffer*>(data)->busy = false;
}
constexpr wl_buffer_listener buffer_listener = {buffer_released};

void destroy_buffer(shm_buffer* b) {
  if (b->surface != nullptr) SDL_FreeSurface(b->surface);
  if (b->buffer != nullptr) wl_buffer_destroy(b->buffer);
  if (b->pixels != nullptr) munmap(b->pixels, b->bytes);
  delete b;
}

void retire(shm_buffer*& b) {
  if (b != nullptr) wl.retired.push_back(b);
  b = nullptr;
}

void destroy_retired_unused() {
  wl_display_dispatch_queue_pending(wl.display, wl.queue);
  std::erase_if(wl.retired, [](shm_buffer* b) {
    if (b->busy) return false;
    destroy_buffer(b);
    return true;
  });
}

// Blank, which the format shows black. Its pages are the kernel's to fill until drawn into.
shm_buffer* make_buffer(int width, int height) {
  const int stride = width * bytes_per_pixel;
  const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
  const int fd = memfd_create("vestrel-quadrin", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  void* memory = MAP_FAILED;
  if (ftruncate(fd, static_cast<off_t>(bytes)) == 0) {
    memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  }
  if (memory == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  auto* b = new shm_buffer;
  b->pixels = static_cast<uint32_t*>(memory);
  b->bytes = bytes;
  b->width = width;
  b->height = height;
  wl_shm_pool* pool = wl_shm_create_pool(wl.shm, fd, static_cast<int32_t>(bytes));
  b->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  wl_buffer_add_listener(b->buffer, &buffer_listener, b);
  // Drawn with its unused byte set: a compositor may copy it into its own picture as alpha (Weston
  // does, and its screenshots then come out transparent).
  b->surface = SDL_CreateRGBSurfaceWithFormatFrom(b->pixels, width, height, 32, stride,
                                                  SDL_PIXELFORMAT_ARGB8888);
  return b;
}

// Attaches the buffer with the rectangles damaged, for the surface's next commit.
void attach(wl_surface* surface, shm_buffer* b, const SDL_Rect* rects, int count) {
  wl_surface_attach(surface, b->buffer, 0, 0);
  // Buffer and surface coordinates are the same here (scale 1, no transform).
  const bool buffer_damage =
      wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface)) >= damage_buffer_since;
  for (int i = 0; i < count; ++i) {
    const SDL_Rect& r = rects[i];
    if (buffer_damage) {
      wl_surface_damage_buffer(surface, r.x, r.y, r.w, r.h);
    } else {
      wl_surface_damage(surface, r.x, r.y, r.w, r.h);
    }
  }
  b->busy = true;
}

// A blank buffer of the size for SDL's surface, for its next commit to carry; the one it had is
// destroyed once the compositor lets it go.
void attach_blank(int width, int height) {
  const SDL_Rect whole = {0, 0, width, height};
  shm_buffer* blank = make_buffer(whole.w, whole.h);
  if (blank == nullptr) return;
  retire(wl.blank);
  wl.blank = blank;
  attach(wl.window_surface, blank, &whole, 1);
}

wl_region* region_of(int width, int height) {
  wl_region* region = wl_compositor_create_region(wl.compositor);
  if (width > 0) wl_region_add(region, 0, 0, width, height);
  return region;
}

// The picture's surface takes no input, so that the pointer and the keyboard stay SDL's.
bool make_picture_surface() {
  wl.picture_surface = wl_compositor_create_surface(wl.compositor);
  wl.subsurface =
      wl_subcompositor_get_subsurface(wl.subcompositor, wl.picture_surface, wl.window_surface);
  if (wl.picture_surface == nullptr || wl.subsurface == nullptr) return false;
  wl_subsurface_set_desync(wl.subsurface);
  wl_region* none = region_of(0, 0);
  wl_surface_set_input_region(wl.picture_surface, none);
  wl_region_destroy(none);
  return true;
}

void wayland_pixels_close();

bool wayland_pixels_open(SDL_Window* window) {
  if (wl.window == window) return true;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND) {
    return false;
  }
  wl.window = window;
  wl.display = info.info.wl.display;
  wl.window_surface = info.info.wl.surface;
  // A queue of our own: SDL's dispatching of its events never runs our listeners.
  wl.queue = wl_display_create_queue(wl.display);
  auto* display = static_cast<wl_display*>(wl_proxy_create_wrapper(wl.display));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(display), wl.queue);
  wl.registry = wl_display_get_registry(display);
  wl_proxy_wrapper_destroy(display);
  wl_registry_add_listener(wl.registry, &registry_listener, nullptr);
  wl_display_roundtrip_queue(wl.display, wl.queue);
  wl.format = SDL_AllocFormat(SDL_PIXELFORMAT_ARGB8888);
  if (wl.shm == nullptr || wl.compositor == nullptr || wl.subcompositor == nullptr ||
      wl.format == nullptr) {
    wayland_pixels_close();
    return false;
  }
  return true;
}

// Takes in the window's present size after a change of the window (its size, its full-screen,
// its focus): the buffers of another size are retired, and SDL's surface is given a blank one of
// the new size. SDL's surface is committed: what changed with the window (the decorations'
// subsurfaces, redrawn for the focus) is shown with its next commit, which the pictures no longer
// make.
bool take_window_size() {
  int width = 0, height = 0;
  SDL_GetWindowSize(wl.window, &width, &height);
  if (width <= 0 || height <= 0) return false;
  if (width != wl.width || height != wl.height) {
    retire(wl.picture);
    wl.width = width;
    wl.height = height;
    if (wl.blank == nullptr || wl.blank->width != width || wl.blank->height != height) {
      attach_blank(width, height);
    }
    // The picture hides SDL's surface: the compositor need not draw what is beneath it.
    wl_region* whole = region_of(width, height);
    wl_surface_set_opaque_region(wl.picture_surface, whole);
    wl_region_destroy(whole);
  }
  wl_surface_commit(wl.window_surface);
  return true;
}

// After the window: by then the compositor has let go of the surfaces, and so of their buffers.
void wayland_pixels_close() {
  if (wl.queue != nullptr) wl_display_roundtrip_queue(wl.display, wl.queue);
  retire(wl.picture);
  retire(wl.blank);
  for (shm_buffer* b : wl.retired) destroy_buffer(b);
  if (wl.format != nullptr) SDL_FreeFormat(wl.format);
  if (wl.subcompositor != nullptr) wl_subcompositor_destroy(wl.subcompositor);
  if (wl.compositor != nullptr) wl_compositor_destroy(wl.compositor);
  if (wl.shm != nullptr) wl_shm_destroy(wl.shm);
  if (wl.registry != nullptr) wl_registry_destroy(wl.registry);
  if (wl.queue != nullptr) wl_event_queue_destroy(wl.queue);
  wl = {};
}

bool measure_pixels(SDL_Window*, int& width, int& height) {
  if (!take_window_size()) return false;
  width = wl.width;
  height = wl.height;
  return true;
}

uint32_t pixel(const rgb& c) {
  return SDL_MapRGB(wl.format, c.r, c.g, c.b);
}

void show(SDL_Window*, const screen_update& update, const color_table& colors,
          const placement& where) {
  if (wl.picture == nullptr) wl.picture = make_buffer(wl.width, wl.height);
  shm_buffer* b = wl.picture;
  if (b == nullptr) return;
  if (update.whole) SDL_FillRect(b->surface, nullptr, SDL_MapRGB(wl.format, 0, 0, 0));
  std::vector<SDL_Rect> rects;
  draw_into_surface(b->surface, update, colors, where, rects);
  if (update.whole) rects.assign(1, SDL_Rect{0, 0, wl.width, wl.height});
  if (rects.empty()) return;
  attach(wl.picture_surface, b, rects.data(), static_cast<int>(rects.size()));
  wl_surface_commit(wl.picture_surface);
  wl_display_flush(wl.display);
  // Only once the surfaces hold buffers of the new size.
  destroy_retired_unused();
}

// Before the window goes. SDL takes a window out of full-screen as it destroys it, and any
// configure the compositor sent since the last picture leaves a new window geometry for the next
// commit: taken in here, with the blank buffer still attached, the geometry goes out valid.
void commit_before_close() {
  if (wl.window == nullptr) return;
  if ((SDL_GetWindowFlags(wl.window) & SDL_WINDOW_FULLSCREEN) != 0) {
    SDL_SetWindowFullscreen(wl.window, 0);
  }
  SDL_PumpEvents();
  if (wl.subsurface != nullptr) wl_subsurface_destroy(wl.subsurface);
  if (wl.picture_surface != nullptr) wl_surface_destroy(wl.picture_surface);
  wl.subsurface = nullptr;
  wl.picture_surface = nullptr;
  if (wl.blank == nullptr) return;
  wl_surface_commit(wl.window_surface);
  wl_display_flush(wl.display);
}

const window_output pixels_output = {
    .measure = measure_pixels,
    .pixel = pixel,
    .show = show,
    .set_fullscreen = sdl_fullscreen,
    .placed = [](SDL_Window*) {},
    .close = commit_before_close,
    .after_window = wayland_pixels_close,
};

// SDL's question of a Vulkan loader, with the types of the Vulkan API.
using vk_result = int32_t;
constexpr vk_result vk_success = 0;
constexpr vk_result vk_incomplete = 5;
constexpr vk_result vk_error_layer_not_present = -6;
constexpr size_t vk_max_extension_name_size = 256;
// Read by SDL alone, as the API's VkExtensionProperties.
struct vk_extension_properties {
  // cppcheck-suppress unusedStructMember ; read by SDL
  char extension_name[vk_max_extension_name_size];
  // cppcheck-suppress unusedStructMember ; read by SDL
  uint32_t spec_version;
};
constexpr vk_extension_properties offered_extensions[] = {{"VK_KHR_surface", 25},
                                                          {"VK_KHR_wayland_surface", 6}};
constexpr auto offered_count = static_cast<uint32_t>(std::size(offered_extensions));

vk_result enumerate_instance_extensions(const char* layer, uint32_t* count,
                                        vk_extension_properties* properties) {
  if (layer != nullptr) return vk_error_layer_not_present;
  if (properties == nullptr) {
    *count = offered_count;
    return vk_success;
  }
  const uint32_t given = std::min(*count, offered_count);
  std::copy_n(offered_extensions, given, properties);
  *count = given;
  return given < offered_count ? vk_incomplete : vk_success;
}

// SDL commits its surface at times of its own, with the window's geometry: as it shows a new
// window within SDL_CreateWindow, once it has acknowledged the compositor's first configure, and
// when the window's smallest size is set. Committed with no buffer, the geometry is invalid to
// mutter (where no decoration plugin adds surfaces of its own), so the blank buffer is attached as
// soon as the surface can take one, for SDL's commit to carry. Within SDL_CreateWindow, a
// full-screen window's first configure comes with a resize, reported before SDL commits.
int attach_at_first_configure(void*, SDL_Event* event) {
  if (event->type != SDL_WINDOWEVENT || event->window.event != SDL_WINDOWEVENT_RESIZED ||
      wl.window != nullptr) {
    return 0;
  }
  SDL_Window* window = SDL_GetWindowFromID(event->window.windowID);
  if (window != nullptr && wayland_pixels_open(window)) {
    attach_blank(event->window.data1, event->window.data2);
  }
  return 0;
}

}  // namespace

// SDL 2.26's Wayland driver makes every window an OpenGL one unless it is for Vulkan, and so
// loads EGL and Mesa (with LLVM: 50 MB, and a frame callback after each picture that wakes the
// program again) for a window whose pixels go through shared memory. A Vulkan window needs a
// Vulkan loader that offers the Wayland surface extensions, which SDL checks for as it opens
// one, then never uses: the program is that loader itself (SDL opens it as the library named ""),
// and answers that one question. The symbol is exported from the executable by the build.
extern "C" __attribute__((visibility("default"))) void* vkGetInstanceProcAddr(const void* instance,
                                                                              const char* name) {
  if (instance == nullptr && std::strcmp(name, "vkEnumerateInstanceExtensionProperties") == 0) {
    return reinterpret_cast<void*>(enumerate_instance_extensions);
  }
  return nullptr;
}

namespace {

constexpr char program_itself[] = "";
bool loader_loaded = false;

// SDL 2.26's Wayland driver fakes a move of a hidden pointer by locking it, which it does after
// each change of full-screen; showing the cursor again then unlocks a pointer lock it never got,
// and crashes (mutter, Alt+Enter). The program never moves the pointer.
void before_start() {
  SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_EMULATE_MOUSE_WARP, "0");
}

// The flags for SDL_CreateWindow that keep SDL from loading OpenGL (EGL, Mesa) for the window; 0
// where that cannot be done.
Uint32 wayland_window_flags() {
  if (!loader_loaded) loader_loaded = SDL_Vulkan_LoadLibrary(program_itself) == 0;
  return loader_loaded ? SDL_WINDOW_VULKAN : 0;
}

void drop_wayland_window_flags() {
  if (loader_loaded) SDL_Vulkan_UnloadLibrary();
  loader_loaded = false;
}

Uint32 window_flags(bool windowed) {
  return (windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) | wayland_window_flags();
}

// A window that failed with those flags is made again without them.
bool retry_without(Uint32& flags) {
  if ((flags & SDL_WINDOW_VULKAN) == 0) return false;
  drop_wayland_window_flags();
  flags &= ~SDL_WINDOW_VULKAN;
  return true;
}

// The window's first commit carries a blank buffer of its size, so that the window's geometry is
// valid from the first commit on. open_wayland_output ends this.
void watch_first_configure() {
  SDL_AddEventWatch(attach_at_first_configure, nullptr);
}

// Null where the window's drawing cannot be taken over (not Wayland, no wl_shm).
const window_output* open_wayland_output(SDL_Window* window) {
  SDL_DelEventWatch(attach_at_first_configure, nullptr);
  if (!wayland_pixels_open(window)) return nullptr;
  if (wl.blank == nullptr) {
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    attach_blank(width, height);
  }
  if (!make_picture_surface()) {
    wayland_pixels_close();
    return nullptr;
  }
  return &pixels_output;
}

// Opened as soon as the window is made, before SDL commits its smallest size.
const window_output* opened = nullptr;

const display_system wayland_system = {
    .driver = "wayland",
    .named_by = "WAYLAND_DISPLAY",
    .before_start = before_start,
    .before_window = watch_first_configure,
    .window_flags = window_flags,
    .retry_without = retry_without,
    .window_made = [](SDL_Window* window) { opened = open_wayland_output(window); },
    .open_output = [](SDL_Window*, bool, int, int) { return opened; },
};

}  // namespace

const display_system& wayland_display_system() {
  return wayland_system;
}

}  // namespace pc
