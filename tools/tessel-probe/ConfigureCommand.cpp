// The one command that does not go through tessel2.h: the adapter's only way
// to set a connection's data source and credentials is its configuration
// dialog, which needs a display. So this links the adapter's core and saves
// through the same settings record and the same steps as the dialog does
// when it is closed with OK: read (or create) the file, set the three
// fields, save, which enciphers the credentials.
#include "Commands.h"
#include "ProbeError.h"
#include "common/Exception.h"
#include "configuration/Configuration.h"
#include "configuration/SecureWipe.h"

namespace tessel_probe {

ConfigureResult Configure(ConfigureRequest& request)
{
    if (request.dataSource.empty()) {
        throw UsageError("the data source (--dsn) must not be empty");
    }
    try {
        tessel::Configuration configuration(request.name);
        configuration.SetDSN(request.dataSource);
        configuration.SetUserName(request.userName);
        configuration.SetPassword(request.password);
        tessel::SecureWipe(request.password);
        configuration.Save();
        return ConfigureResult{configuration.ConfigurationPath(), configuration.LogLevel()};
    } catch (const tessel::Exception& failure) {
        tessel::SecureWipe(request.password);
        throw ProbeError("connection '" + request.name + "' was not configured: " + failure.FullText());
    }
}

}  // namespace tessel_probe
