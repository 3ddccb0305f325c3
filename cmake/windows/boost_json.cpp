// Boost.JSON compiled once for the Windows build (Debian ships it only for Linux).
#include <boost/json/src.hpp>
