#pragma once

// Names the desk's own time zone file in TZ when TZ is not set, before any local time is read.
// glibc reads /etc/localtime again on every local-time conversion while TZ is unset; with the file
// named once it reads it once. The zone is the same either way. A TZ that is set stays as it is.
// Call at the start of main(), before threads exist.
void pinLocalTimeZone();
