#pragma once

#include <QSize>
#include <cstddef>
#include <cstdint>

struct wl_buffer;
struct wl_shm;

namespace spiketrace {

// A wl_buffer of XRGB8888 pixels in shared memory of its own, and whether
// the compositor may still read it: from its commit until its release.
// It stays where it is made, since its release listener points at it.
class ShmBuffer {
public:
    // Throws std::runtime_error when there is no shared memory for it.
    ShmBuffer(wl_shm* shm, QSize size);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    wl_buffer* Buffer() const { return buffer_; }
    std::uint32_t* Pixels() const { return pixels_; }
    std::size_t Count() const { return count_; }

    bool Busy() const { return busy_; }
    // Attached and committed: busy until the compositor releases it.
    void Committed() { busy_ = true; }

private:
    static void Released(void* data, wl_buffer*);

    wl_buffer* buffer_ = nullptr;
    std::uint32_t* pixels_ = nullptr;
    std::size_t count_ = 0;
    bool busy_ = false;
};

}  // namespace spiketrace
