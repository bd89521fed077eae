#include "data/notices.h"
