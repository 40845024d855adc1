/* The configuration dialog's template and control ids, shared by the
 * resource script and the window code. Plain macros: the resource compiler
 * reads this file too. */
#ifndef TESSEL_CONFIGURATION_DIALOG_RESOURCE_H
#define TESSEL_CONFIGURATION_DIALOG_RESOURCE_H

#define IDD_CONFIGURATION_DIALOG 101

#define IDC_USER_NAME 1001
#define IDC_DATA_SOURCE 1002
#define IDC_PASSWORD 1003

#endif
