// Boost.URL compiled once for the Windows build (Debian ships it only for Linux).
#include <boost/url/src.hpp>
