#pragma once
#include "link/host.h"
#include "image/pager_image.h"
#include "link/lpt/lpt_lines.h"
