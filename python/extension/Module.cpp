// verdanta_tessel._tessel: the compiled half of the Python package. It is a
// host of the adapter library like any other: it calls only the functions of
// tessel2.h, frees every string and vector it is handed, and releases the
// GIL while the library works. The Python half turns what it returns into
// pandas objects.
#include "LibraryConnection.h"
#include "OwnedHandles.h"
#include "StatusError.h"
#include "VectorCells.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>


namespace py = pybind11;
using namespace verdanta_tessel_py;

namespace {

// Runs `work` (library calls only) without the GIL, then makes Python
// objects of what it returned with `convert`.
template <typename Work, typename Convert>
py::list WithoutGil(Work work, Convert convert) {
    // The result is default-constructed while the GIL is held and assigned inside the released
    // scope, so `work` must return a default-constructible type.
    decltype(work()) result;
    {
        // No Python object may be touched while the GIL is released; the library calls in `work`
        // may block for a long time.
        py::gil_scoped_release release;
        result = work();
    }
    // The GIL is held again once the block ends, so `convert` can build Python objects. An
    // exception from `work` skips `convert` and propagates with the GIL held.
    return convert(result);
}

py::list ColumnsToPython(const std::vector<ColumnBuilder>& columns) {
    py::list result;
    // ToPython needs the GIL, which every caller holds at this point.
    for (const ColumnBuilder& column : columns) result.append(column.ToPython());
    return result;
}

py::list NamedHandlesToPython(const std::vector<NamedHandle>& named) {
    py::list result;
    // Invalid UTF-8 bytes in names are replaced, so an odd name never fails the listing.
    for (const NamedHandle& item : named) result.append(py::make_tuple(item.handle, DecodeText(item.name)));
    return result;
}

std::string Identity() {
    OwnedString identity;
    // Touches no Python objects, so the binding below runs it entirely without the GIL.
    Check(tessel2_getIdentity(identity.Out()), "tessel2_getIdentity");
    identity.Adopt();
    std::string buffer;
    return CopyString(identity.Get(), buffer);
}

}  // namespace

PYBIND11_MODULE(_tessel, module) {
    module.doc() = "The adapter library's C interface, for the verdanta_tessel package";

    // Static, so the exception type lives as long as the module and the translator can still reach
    // it.
    static py::exception<StatusError> statusError(module, "StatusError");
    py::register_exception_translator([](std::exception_ptr thrown) {
        try {
            // Any exception other than StatusError escapes this lambda, and pybind11 then hands it
            // to the next translator.
            if (thrown) std::rethrow_exception(thrown);
        } catch (const StatusError& error) {
            // The Python exception's args become (status, function name).
            PyErr_SetObject(statusError.ptr(), py::make_tuple(error.status, error.function).ptr());
        }
    });

    module.def("identity", &Identity, py::call_guard<py::gil_scoped_release>(),
               "The library's identity text (tessel2_getIdentity).");
    module.def(
        "held_handles", [] { return HeldHandleCount().load(); },
        "How many connection, string and vector handles the package holds now.");

    // Methods that return plain values release the GIL through call_guard. Methods that build
    // lists go through WithoutGil, so their conversion runs with the GIL held.
    py::class_<LibraryConnection>(module, "LibraryConnection")
        .def(py::init<const std::string&>(), py::arg("name"), py::call_guard<py::gil_scoped_release>())
        .def("close", &LibraryConnection::Close, py::call_guard<py::gil_scoped_release>())
        .def_property_readonly("closed", &LibraryConnection::Closed, py::call_guard<py::gil_scoped_release>())
        .def("nodes",
             [](LibraryConnection& self) { return WithoutGil([&] { return self.Nodes(); }, NamedHandlesToPython); })
        .def("tags",
             [](LibraryConnection& self, uint32_t node) {
                 return WithoutGil([&] { return self.Tags(node); }, NamedHandlesToPython);
             })
        .def("current_time", &LibraryConnection::CurrentTime, py::call_guard<py::gil_scoped_release>())
        .def("read_current",
             [](LibraryConnection& self, const std::vector<tessel2_tag>& tags) {
                 return WithoutGil([&] { return self.ReadCurrent(tags); }, ColumnsToPython);
             })
        .def("read_batch",
             [](LibraryConnection& self, const std::vector<tessel2_tag>& tags, const std::string& batch) {
                 return WithoutGil([&] { return self.ReadBatch(tags, batch); }, ColumnsToPython);
             })
        .def("read_replicates",
             [](LibraryConnection& self, const std::vector<tessel2_tag>& tags, const std::string& batch) {
                 return WithoutGil([&] { return self.ReadReplicates(tags, batch); }, ColumnsToPython);
             })
        .def("read_history",
             [](LibraryConnection& self, const std::vector<tessel2_tag>& tags, std::int64_t start,
                std::int64_t interval, std::uint64_t points, std::uint64_t windowRows) {
                 const auto read = [&] {
                     // This callback runs between windows, while the connection mutex is not held,
                     // and takes the GIL only for the signal check.
                     return self.ReadHistory(tags, start, interval, points, windowRows, [] {
                         // A long read stops between windows when the user presses Ctrl-C.
                         py::gil_scoped_acquire acquire;
                         // When a handler raises, such as KeyboardInterrupt on Ctrl-C, the throw
                         // leaves ReadHistory, the rows read so far are dropped, and the Python
                         // error reaches the caller.
                         if (PyErr_CheckSignals() != 0) throw py::error_already_set();
                     });
                 };
                 return WithoutGil(read, ColumnsToPython);
             })
        .def("batch_times", &LibraryConnection::BatchTimes, py::call_guard<py::gil_scoped_release>())
        .def("active_batches", [](LibraryConnection& self, uint32_t node, std::int64_t from, std::int64_t to) {
            // Batch names are decoded to str with the GIL held; start and end pass through as
            // Python ints.
            return WithoutGil([&] { return self.ActiveBatches(node, from, to); },
                              [](const std::vector<ActiveBatch>& active) {
                                  py::list result;
                                  for (const ActiveBatch& batch : active)
                                      result.append(py::make_tuple(DecodeText(batch.batch), batch.start, batch.end));
                                  return result;
                              });
        });
}
