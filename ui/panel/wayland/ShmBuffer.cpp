/*
 * Backs one wl_buffer with an anonymous memory file, mapped here and shared with the compositor; a
 * commit marks it busy and the release event clears that.
 */
#include "panel/wayland/ShmBuffer.h"

#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

namespace spiketrace {

void ShmBuffer::Released(void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->busy_ = false; }

ShmBuffer::ShmBuffer(wl_shm* shm, QSize size)
    : count_(std::size_t(size.width()) * std::size_t(size.height()))
{
    const std::size_t bytes = count_ * 4;
    const int fd = memfd_create("wl_shm", MFD_CLOEXEC);
    if (fd < 0) throw std::runtime_error("no shared memory for a Wayland buffer");
    // A new memfd is empty, so it is sized before it is mapped; 100 by 50 pixels take 20000 bytes.
    void* memory = ftruncate(fd, off_t(bytes)) == 0
                       ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                       : MAP_FAILED;
    if (memory == MAP_FAILED) {
        close(fd);
        throw std::runtime_error("no shared memory for a Wayland buffer");
    }
    pixels_ = static_cast<std::uint32_t*>(memory);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int(bytes));
    buffer_ = wl_shm_pool_create_buffer(pool, 0, size.width(), size.height(), size.width() * 4,
                                        WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, libwayland has duplicated the descriptor for its
    // request, and the mapping outlasts it.
    wl_shm_pool_destroy(pool);
    close(fd);
    static const wl_buffer_listener listener{Released};
    wl_buffer_add_listener(buffer_, &listener, this);
}

ShmBuffer::~ShmBuffer()
{
    wl_buffer_destroy(buffer_);
    munmap(pixels_, count_ * 4);
}

}  // namespace spiketrace
