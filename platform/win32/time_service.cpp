#include "platform/time_service.h"
#include "windows_api.h"

bool ClockKeptByTimeService() {
    // The time service disciplines the clock through a time adjustment; without one the system
    // only follows its hardware clock.
    DWORD adjustment = 0;
    DWORD increment = 0;
    BOOL adjustmentDisabled = TRUE;
    return ::GetSystemTimeAdjustment(&adjustment, &increment, &adjustmentDisabled) &&
           !adjustmentDisabled;
}
