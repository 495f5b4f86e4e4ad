# 32-bit Arm with hardware floating point (Debian armhf): Debian's cross
# compiler, run under qemu-user.
set(DEBIAN_TRIPLET arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch.cmake)
