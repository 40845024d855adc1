/*
 * Renders a ChartData as a stand-alone SVG string. RenderSvgChart checks that there is something
 * to draw, then ChartWriter stacks blocks top to bottom with a running vertical cursor: the
 * wrapped title, one lane per batch node, one step-line panel per numeric series and one segment
 * band per text series. The time axis comes last, and its height sizes the outer svg element,
 * which is written around the finished body. All horizontal positions come from one TimeScale and
 * one list of cell edges shared by gaps, steps and segments. Tick and offset-change times are
 * worked out on the local clock with the C library's time-zone functions.
 */
#include "SvgChart.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <iterator>
#include <map>
#include <sstream>

#include "ProbeError.h"
#include "TimeText.h"

namespace tessel_probe {

namespace {

// Layout in SVG user units: the plot runs from kLeft to kWidth - kRight, so kPlotWidth is 960 - 80
// - 24 = 856.
constexpr double kWidth = 960;
constexpr double kLeft = 80;
constexpr double kRight = 24;
constexpr double kPlotWidth = kWidth - kLeft - kRight;
constexpr double kTitleSize = 16;
// Distance between the baselines of wrapped title lines.
constexpr double kTitleLine = 21;
constexpr double kLabelSize = 12;
constexpr double kSmallSize = 11;
// From a label's baseline to the top of its box, and between blocks.
constexpr double kLabelToBox = 8;
constexpr double kBlockGap = 16;
// Box heights of a numeric panel, a text band and a batch lane.
constexpr double kPanelHeight = 170;
constexpr double kBandHeight = 24;
constexpr double kLaneHeight = 22;
// A generous estimate of a sans-serif character's width, as a share of the
// font size, for deciding whether a label fits.
constexpr double kCharWidth = 0.62;
// Labels inside segments are short words, mostly in small letters: a
// closer estimate lets them use the room there is.
constexpr double kSegmentCharShare = 0.9;

// Picked by index modulo the table's size, so an eighth numeric series reuses the first colour.
// Segment fills follow a text's first appearance in its band, and shade fills alternate between
// one node's batches.
const char* const kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#17becf", "#8c564b"};
const char* const kSegmentFills[] = {"#cfe0f3", "#f6d7b0", "#d3ecd0", "#e6d5ee", "#f3cfd0", "#d0ecee", "#ece6c8"};
const char* const kShadeFills[] = {"#3b6fb6", "#b6823b"};

// Escapes the four characters that matter in text and in double-quoted attributes; every attribute
// here is written in double quotes. Bytes of 0x80 and above, which UTF-8 uses, pass through
// unchanged.
std::string Xml(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            // Control characters are not allowed in XML 1.0 text.
            out += (static_cast<unsigned char>(c) < 0x20 && c != '\t') ? ' ' : c;
        }
    }
    return out;
}

std::string Number(double value)
{
    std::ostringstream out;
    out.precision(6);
    out << value;
    return out.str();
}

// One decimal place, so 123.456 becomes "123.5".
std::string Coordinate(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// Counts UTF-8 code points by counting the bytes that are not continuation bytes (10xxxxxx). For
// example, "Grüße" is 7 bytes but 5 points.
size_t CodePoints(const std::string& text)
{
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// An estimate only: each code point counts as kCharWidth of the font size, so 10 points at size 12
// come to 74.4 units.
double TextWidth(const std::string& text, double size)
{
    return static_cast<double>(CodePoints(text)) * size * kCharWidth;
}

// The text cut to fit `width`, with an ellipsis when cut.
std::string Fit(const std::string& text, double width, double size)
{
    // keep is the number of points that fit, less one for the ellipsis. Width 100 at size 12 gives
    // 100 / 7.44 - 1 = 12.4, so 12 points are kept; a width too small for any point gives keep 0.
    if (TextWidth(text, size) <= width) {
        return text;
    }
    const size_t keep = static_cast<size_t>(std::max(0.0, width / (size * kCharWidth) - 1));
    std::string out;
    size_t points = 0;
    for (char c : text) {
        const bool starts = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        // Stops at the start byte of point number keep, so the continuation bytes of the last kept
        // point are still copied and no character is split.
        if (starts && points++ == keep) break;
        out += c;
    }
    return out + "\xE2\x80\xA6";
}

// The title in lines that fit the chart's width, broken at blanks.
std::vector<std::string> WrapTitle(const std::string& title)
{
    // 856 / (16 * 0.62) = 86.3, so a line holds 86 code points. A single word longer than that
    // stays whole on a line of its own.
    const size_t perLine = static_cast<size_t>((kWidth - kLeft - kRight) / (kTitleSize * kCharWidth));
    std::vector<std::string> lines;
    std::istringstream words(title);
    std::string word;
    std::string line;
    while (words >> word) {
        if (!line.empty() && CodePoints(line) + 1 + CodePoints(word) > perLine) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    // An empty or blank title still yields one empty line, so Render's title.size() - 1 never
    // wraps below zero.
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

// Broken down in the process's local zone with POSIX localtime_r; the fields start zeroed.
std::tm LocalFields(std::int64_t seconds)
{
    const std::time_t clock = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&clock, &local);
    return local;
}

// The label of a tick: the clock time, with the date when the chart spans
// more than a day.
std::string TimeLabel(std::int64_t seconds, bool withDate)
{
    const std::tm local = LocalFields(seconds);
    char text[32];
    // The month and day come before the clock time only when withDate is set.
    std::strftime(text, sizeof text, withDate ? "%m-%d %H:%M" : "%H:%M", &local);
    return text;
}

std::string ZoneText(std::int64_t seconds)
{
    const std::tm local = LocalFields(seconds);
    // tm_gmtoff and tm_zone are glibc/BSD extensions of struct tm: the offset east of UTC in
    // seconds and the zone's abbreviation.
    std::string text = "UTC" + OffsetText(local.tm_gmtoff);
    // An abbreviation such as CET says more than a number; POSIX zones
    // without one report the offset itself ("+03"), which adds nothing.
    const std::string name = local.tm_zone != nullptr ? local.tm_zone : "";
    // A name equal to "UTC" is dropped as well, since the text already begins with UTC.
    if (!name.empty() && (std::isalpha(static_cast<unsigned char>(name[0])) != 0) && name != "UTC") {
        text += " (" + name + ")";
    }
    return text;
}

// Rounds toward negative infinity, while C++ division truncates: -7 / 3 gives -2, but this gives
// -3. The divisor must not be zero.
std::int64_t FloorDivide(std::int64_t value, std::int64_t divisor)
{
    const std::int64_t quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// The instant whose local wall clock reads `local` (seconds as if local
// time were UTC); none when the clock skips that reading.
std::optional<std::int64_t> FromLocal(std::int64_t local)
{
    const std::time_t clock = static_cast<std::time_t>(local);
    std::tm wanted{};
    // gmtime_r spreads the wall-clock reading into fields as though it were UTC. mktime, with
    // tm_isdst -1, then resolves those fields in the local zone and normalises them. A reading
    // that the clock skips comes back moved to another hour, and the comparison catches this. In a
    // repeated hour mktime picks one of the two instants.
    gmtime_r(&clock, &wanted);
    std::tm fields = wanted;
    fields.tm_isdst = -1;
    const std::time_t instant = std::mktime(&fields);
    if (fields.tm_mday != wanted.tm_mday || fields.tm_hour != wanted.tm_hour || fields.tm_min != wanted.tm_min ||
        fields.tm_sec != wanted.tm_sec) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(instant);
}

// The horizontal scale: the grid's cells side by side.
class TimeScale {
public:
    // end is kept past first so that X never divides by zero, and times outside [first, end] are
    // clamped to the plot's edges. With first 0, end 100 and t 25, X gives 80 + 856 * 0.25 = 294.
    TimeScale(std::int64_t first, std::int64_t end) : first_(first), end_(std::max(end, first + 1)) {}

    double X(std::int64_t t) const
    {
        const std::int64_t clamped = std::clamp(t, first_, end_);
        return kLeft + kPlotWidth * static_cast<double>(clamped - first_) / static_cast<double>(end_ - first_);
    }
    std::int64_t First() const { return first_; }
    std::int64_t End() const { return end_; }

private:
    std::int64_t first_;
    std::int64_t end_;
};

// The vertical extent of one block's drawing area.
struct Box {
    double top = 0;
    double height = 0;
    double Bottom() const { return top + height; }
};

class ChartWriter {
public:
    // Needs a non-empty times, which RenderSvgChart checks, and holds data by reference, so the
    // ChartData must outlive the writer. The scale ends one interval (at least one second) past
    // the last grid time. edges_ gets one more entry than times, so cell i spans edges_[i] to
    // edges_[i + 1]; times 0, 60 and 120 with interval 60 give edges 0, 60, 120 and 180.
    explicit ChartWriter(const ChartData& data)
        : data_(data), scale_(data.times.front(), data.times.back() + std::max<std::int64_t>(data.interval, 1))
    {
        for (size_t i = 0; i < data.times.size(); ++i) edges_.push_back(data.times[i]);
        edges_.push_back(scale_.End());
    }

    // Writes the body first and the svg element after it, because the element's height is known
    // only once TimeAxis returns.
    std::string Render()
    {
        std::ostringstream body;
        double cursor = 0;
        const std::vector<std::string> title = WrapTitle(data_.title);
        for (size_t line = 0; line < title.size(); ++line) {
            body << "<text class=\"title\" x=\"" << kLeft << "\" y=\"" << Coordinate(24 + line * kTitleLine)
                 << "\" font-size=\"" << kTitleSize << "\" font-weight=\"bold\">" << Xml(title[line]) << "</text>\n";
        }
        // The title's last baseline plus its descent.
        cursor = 24 + (title.size() - 1) * kTitleLine + kTitleSize * 0.3 + kBlockGap;

        // With a single batch node the lane is titled only "Batches"; the node is named only when
        // there are several.
        const bool manyNodes = data_.batchNodes.size() > 1;
        for (const std::string& node : data_.batchNodes) {
            cursor = BatchLane(body, node, manyNodes, cursor);
        }
        for (size_t s = 0; s < data_.series.size(); ++s) {
            cursor = NumericPanel(body, data_.series[s], kColours[s % std::size(kColours)], cursor);
        }
        for (const ChartTextSeries& texts : data_.texts) {
            cursor = TextBand(body, texts, cursor);
        }
        // Each block returns its bottom plus kBlockGap, so taking that gap off gives the bottom of
        // the last box.
        const double plotBottom = cursor - kBlockGap;
        const double height = TimeAxis(body, plotBottom);

        std::ostringstream svg;
        // The "gap" pattern defined here is what Gaps fills with through url(#gap), and the white
        // rectangle gives the chart an opaque background.
        svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << Coordinate(height)
            << "\" viewBox=\"0 0 " << kWidth << " " << Coordinate(height)
            << "\" font-family=\"sans-serif\" font-size=\"" << kLabelSize << "\">\n"
            << "<defs><pattern id=\"gap\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
               "patternTransform=\"rotate(45)\"><rect width=\"6\" height=\"6\" fill=\"#f4f4f4\"/>"
               "<line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"6\" stroke=\"#c8c8c8\" stroke-width=\"2\"/></pattern></defs>\n"
            << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
            << body.str() << "</svg>\n";
        return svg.str();
    }

private:
    // A label line above a box; returns the box.
    Box Label(std::ostream& svg, const std::string& text, const char* colour, double cursor, double height)
    {
        const double baseline = cursor + kLabelSize;
        svg << "<text class=\"label\" x=\"" << kLeft << "\" y=\"" << Coordinate(baseline) << "\" font-size=\""
            << kLabelSize << "\" font-weight=\"bold\" fill=\"" << colour << "\">"
            << Xml(Fit(text, kPlotWidth, kLabelSize)) << "</text>\n";
        return Box{baseline + kLabelToBox, height};
    }

    void Frame(std::ostream& svg, const Box& box)
    {
        svg << "<rect class=\"frame\" x=\"" << kLeft << "\" y=\"" << Coordinate(box.top) << "\" width=\""
            << Coordinate(kPlotWidth) << "\" height=\"" << Coordinate(box.height)
            << "\" fill=\"none\" stroke=\"#888\"/>\n";
    }

    // extra is inserted as it stands, so callers pass it already escaped and starting with a
    // blank.
    void Rect(std::ostream& svg, const char* cssClass, double x0, double x1, const Box& box, const std::string& extra)
    {
        svg << "<rect class=\"" << cssClass << "\" x=\"" << Coordinate(x0) << "\" y=\"" << Coordinate(box.top)
            << "\" width=\"" << Coordinate(x1 - x0) << "\" height=\"" << Coordinate(box.height) << "\"" << extra
            << "/>\n";
    }

    // Hatched rectangles over every run of empty cells.
    template <typename Present>
    void Gaps(std::ostream& svg, const Box& box, Present present)
    {
        for (size_t i = 0; i < data_.times.size();) {
            if (present(i)) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < data_.times.size() && !present(j)) ++j;
            Rect(svg, "gap", scale_.X(edges_[i]), scale_.X(edges_[j]), box, " fill=\"url(#gap)\"");
            i = j;
        }
    }

    // Keeps, in their given order, the node's batches that overlap the window; a running batch
    // counts as lasting to the window's end. An empty node name matches nothing, so a series with
    // no node gets no shading.
    std::vector<const ChartBatch*> BatchesOf(const std::string& node) const
    {
        std::vector<const ChartBatch*> batches;
        for (const ChartBatch& batch : data_.batches) {
            if (batch.node == node && !node.empty() && BatchEnd(batch) > scale_.First() &&
                batch.start < scale_.End()) {
                batches.push_back(&batch);
            }
        }
        return batches;
    }

    std::int64_t BatchEnd(const ChartBatch& batch) const { return batch.end.value_or(scale_.End()); }

    // The fill is chosen by position in the same BatchesOf list that BatchLane uses, so a batch
    // has the same colour in its lane and behind the panels.
    void BatchShades(std::ostream& svg, const std::string& node, const Box& box)
    {
        const std::vector<const ChartBatch*> batches = BatchesOf(node);
        for (size_t b = 0; b < batches.size(); ++b) {
            Rect(svg, "batch-shade", scale_.X(batches[b]->start), scale_.X(BatchEnd(*batches[b])), box,
                 std::string(" data-batch=\"") + Xml(batches[b]->name) + "\" fill=\"" +
                     kShadeFills[b % std::size(kShadeFills)] + "\" fill-opacity=\"0.10\"");
        }
    }

    void TimeGrid(std::ostream& svg, const Box& box)
    {
        for (std::int64_t tick : Ticks()) {
            svg << "<line x1=\"" << Coordinate(scale_.X(tick)) << "\" x2=\"" << Coordinate(scale_.X(tick))
                << "\" y1=\"" << Coordinate(box.top) << "\" y2=\"" << Coordinate(box.Bottom())
                << "\" stroke=\"#eee\"/>\n";
        }
    }

    // Draws one lane per batch node, even when none of its batches falls in the window. Each batch
    // gets a hover title with its start and end, and the lane returns the cursor for the next
    // block.
    double BatchLane(std::ostream& svg, const std::string& node, bool manyNodes, double cursor)
    {
        const std::vector<const ChartBatch*> batches = BatchesOf(node);
        std::string title = manyNodes ? "Batches of " + node : "Batches";
        if (batches.empty()) title += " (none active)";
        svg << "<g class=\"batches\" data-node=\"" << Xml(node) << "\">\n";
        const Box box = Label(svg, title, "#333", cursor, kLaneHeight);
        for (size_t b = 0; b < batches.size(); ++b) {
            const ChartBatch& batch = *batches[b];
            const double x0 = scale_.X(batch.start);
            const double x1 = scale_.X(BatchEnd(batch));
            svg << "<g class=\"batch\" data-batch=\"" << Xml(batch.name) << "\"><title>" << Xml(batch.name) << ": "
                << Xml(FormatTime(batch.start)) << " to "
                << (batch.end ? Xml(FormatTime(*batch.end)) : std::string("(running)")) << "</title>\n";
            Rect(svg, "batch-span", x0, x1, box,
                 std::string(" fill=\"") + kShadeFills[b % std::size(kShadeFills)] +
                     "\" fill-opacity=\"0.25\" stroke=\"#666\" stroke-width=\"0.5\"");
            SegmentText(svg, batch.name, x0, x1, box);
            svg << "</g>\n";
        }
        Frame(svg, box);
        svg << "</g>\n";
        return box.Bottom() + kBlockGap;
    }

    // A label centred in a segment, smaller where it is narrow, left out
    // (its title still names it) where even that does not fit.
    void SegmentText(std::ostream& svg, const std::string& text, double x0, double x1, const Box& box)
    {
        for (double size : {kSmallSize, kSmallSize - 2}) {
            // Tries size 11 and then 9. The estimated width is scaled down by kSegmentCharShare
            // and needs 4 units to spare. "Heating" (7 points) at size 11 needs 7 * 11 * 0.62 *
            // 0.9 + 4 = 47.0 units.
            if (TextWidth(text, size) * kSegmentCharShare + 4 <= x1 - x0) {
                svg << "<text x=\"" << Coordinate((x0 + x1) / 2) << "\" y=\""
                    << Coordinate(box.top + box.height / 2 + size / 3) << "\" font-size=\"" << size
                    << "\" text-anchor=\"middle\">" << Xml(text) << "</text>\n";
                return;
            }
        }
    }

    double NumericPanel(std::ostream& svg, const ChartSeries& series, const char* colour, double cursor)
    {
        const auto present = [&](size_t i) {
            // A cell counts only if the series has a finite value there; indexes beyond the
            // series' values count as absent.
            return i < series.values.size() && series.values[i] && std::isfinite(*series.values[i]);
        };
        double low = INFINITY, high = -INFINITY;
        for (size_t i = 0; i < data_.times.size(); ++i) {
            if (present(i)) {
                low = std::min(low, static_cast<double>(*series.values[i]));
                high = std::max(high, static_cast<double>(*series.values[i]));
            }
        }
        // low starts at +inf and high at -inf, so low <= high holds only if some value was
        // present.
        const bool hasValues = low <= high;
        if (!hasValues) {
            low = 0;
            high = 1;
        } else if (high - low < 1e-9) {
            low -= 1;
            high += 1;
        } else {
            const double margin = (high - low) * 0.05;
            low -= margin;
            high += margin;
        }

        svg << "<g class=\"panel\" data-tag=\"" << Xml(series.label) << "\">\n";
        const Box box = Label(svg, series.label + (hasValues ? "" : " (no values)"), colour, cursor, kPanelHeight);
        // Maps low to the box's bottom and high to its top.
        const auto y = [&](double v) { return box.Bottom() - kPanelHeight * (v - low) / (high - low); };
        // Later elements paint over earlier ones, so shades and gaps lie behind the grid lines,
        // the step line and the frame.
        BatchShades(svg, series.node, box);
        Gaps(svg, box, present);
        for (double tick : ValueTicks(low, high, 5)) {
            svg << "<line x1=\"" << kLeft << "\" x2=\"" << Coordinate(kLeft + kPlotWidth) << "\" y1=\""
                << Coordinate(y(tick)) << "\" y2=\"" << Coordinate(y(tick)) << "\" stroke=\"#eee\"/>\n"
                << "<text x=\"" << (kLeft - 6) << "\" y=\"" << Coordinate(y(tick) + 4) << "\" text-anchor=\"end\">"
                << Number(tick) << "</text>\n";
        }
        TimeGrid(svg, box);

        // Each value holds across its cell; a change is a vertical step at
        // the grid time that brought it; an empty cell ends the stroke.
        std::string path;
        bool drawing = false;
        float held = 0;
        for (size_t i = 0; i < data_.times.size(); ++i) {
            if (!present(i)) {
                // An absent cell ends the stroke at its own left edge, which is the right edge of
                // the cell before it.
                if (drawing) path += " H " + Coordinate(scale_.X(edges_[i]));
                drawing = false;
                continue;
            }
            const float value = *series.values[i];
            if (!drawing) {
                path += " M " + Coordinate(scale_.X(edges_[i])) + " " + Coordinate(y(value));
            } else if (value != held) {
                // An equal value adds nothing, so its horizontal line just runs on. Values 1, 1
                // and 3 give "M x0 y(1) H x2 V y(3) H x3".
                path += " H " + Coordinate(scale_.X(edges_[i])) + " V " + Coordinate(y(value));
            }
            held = value;
            drawing = true;
        }
        // The last run ends at the scale's end, the right edge of the last cell.
        if (drawing) path += " H " + Coordinate(scale_.X(edges_.back()));
        if (!path.empty()) {
            // substr(1) drops the blank in front of the first command.
            svg << "<path class=\"steps\" d=\"" << path.substr(1) << "\" fill=\"none\" stroke=\"" << colour
                << "\" stroke-width=\"1.5\"/>\n";
        }
        Frame(svg, box);
        svg << "</g>\n";
        return box.Bottom() + kBlockGap;
    }

    double TextBand(std::ostream& svg, const ChartTextSeries& texts, double cursor)
    {
        const auto present = [&](size_t i) { return i < texts.values.size() && texts.values[i].has_value(); };
        svg << "<g class=\"band\" data-tag=\"" << Xml(texts.label) << "\">\n";
        const Box box = Label(svg, texts.label, "#333", cursor, kBandHeight);
        Gaps(svg, box, present);
        std::map<std::string, size_t> fills;
        for (size_t i = 0; i < data_.times.size();) {
            if (!present(i)) {
                ++i;
                continue;
            }
            const std::string& text = *texts.values[i];
            size_t j = i + 1;
            while (j < data_.times.size() && present(j) && *texts.values[j] == text) ++j;
            // fills.size() is taken before the insert, and emplace keeps an existing entry, so
            // each text keeps the fill of its first appearance. The texts A, B, A get fills 0, 1,
            // 0.
            const size_t fill = fills.emplace(text, fills.size()).first->second;
            const double x0 = scale_.X(edges_[i]);
            const double x1 = scale_.X(edges_[j]);
            svg << "<g class=\"segment\" data-label=\"" << Xml(text) << "\"><title>" << Xml(text) << ": "
                << Xml(FormatTime(edges_[i])) << " to " << Xml(FormatTime(edges_[j])) << "</title>\n";
            Rect(svg, "segment-span", x0, x1, box,
                 std::string(" fill=\"") + kSegmentFills[fill % std::size(kSegmentFills)] +
                     "\" stroke=\"white\" stroke-width=\"1\"");
            SegmentText(svg, text, x0, x1, box);
            svg << "</g>\n";
            i = j;
        }
        Frame(svg, box);
        svg << "</g>\n";
        return box.Bottom() + kBlockGap;
    }

    // Tick labels, the zone's offset at the start and at every change of
    // it, and a caption; returns the chart's height.
    double TimeAxis(std::ostream& svg, double plotBottom)
    {
        const std::vector<std::int64_t> ticks = Ticks();
        // Dates are shown when the window is longer than a day, or when its first and last ticks
        // fall on different local days of the year.
        bool withDate = scale_.End() - scale_.First() > 86400;
        if (!ticks.empty()) {
            withDate = withDate || LocalFields(ticks.front()).tm_yday != LocalFields(ticks.back()).tm_yday;
        }
        for (std::int64_t tick : ticks) {
            svg << "<text class=\"tick\" x=\"" << Coordinate(scale_.X(tick)) << "\" y=\""
                << Coordinate(plotBottom + 16) << "\" text-anchor=\"middle\">" << Xml(TimeLabel(tick, withDate))
                << "</text>\n";
        }

        // Offset labels in rows under the ticks, a new row when one would
        // run into the one before it.
        std::vector<double> rowEnds;
        const auto offsetLabel = [&](double x, const std::string& text) {
            size_t row = 0;
            while (row < rowEnds.size() && x < rowEnds[row] + 10) ++row;
            if (row == rowEnds.size()) rowEnds.push_back(0);
            rowEnds[row] = x + TextWidth(text, kSmallSize);
            svg << "<text class=\"offset\" x=\"" << Coordinate(x) << "\" y=\""
                << Coordinate(plotBottom + 32 + 14 * row) << "\" font-size=\"" << kSmallSize << "\" fill=\"#555\">"
                << Xml(text) << "</text>\n";
        };
        // The zone in force at the window's start is always labelled at the plot's left edge.
        offsetLabel(kLeft, ZoneText(scale_.First()));
        const std::vector<std::int64_t> changes = OffsetChanges(scale_.First(), scale_.End());
        for (std::int64_t change : changes) {
            const double x = scale_.X(change);
            svg << "<line class=\"offset-change\" x1=\"" << Coordinate(x) << "\" x2=\"" << Coordinate(x)
                << "\" y1=\"" << Coordinate(plotBottom - 4) << "\" y2=\"" << Coordinate(plotBottom + 36)
                << "\" stroke=\"#555\" stroke-dasharray=\"3 2\"/>\n";
            // Each change is labelled, 3 units right of its dashed line, with the new zone and the
            // local time from which it holds.
            offsetLabel(x + 3, ZoneText(change) + " from " + TimeLabel(change, withDate));
        }
        // The caption goes below the last row of offset labels, and 14 more units leave room for
        // its own line.
        const double captionY = plotBottom + 32 + 14 * static_cast<double>(rowEnds.size()) + 8;
        std::string caption = "local time";
        if (!changes.empty()) caption += ", its offset changing at the dashed line";
        caption += "; each value holds until the next grid time";
        svg << "<text class=\"caption\" x=\"" << Coordinate(kLeft + kPlotWidth / 2) << "\" y=\""
            << Coordinate(captionY) << "\" text-anchor=\"middle\">" << Xml(Fit(caption, kPlotWidth, kLabelSize))
            << "</text>\n";
        return captionY + 14;
    }

    // Computed once and cached, since TimeGrid runs for every block and TimeAxis needs the same
    // ticks.
    const std::vector<std::int64_t>& Ticks()
    {
        if (!ticks_) ticks_ = TimeTicks(scale_.First(), scale_.End(), 8);
        return *ticks_;
    }

    const ChartData& data_;
    TimeScale scale_;
    std::vector<std::int64_t> edges_;  // the cells' bounds: the grid times and the end
    std::optional<std::vector<std::int64_t>> ticks_;
};

}  // namespace

std::vector<double> ValueTicks(double low, double high, int wanted)
{
    // Returns low alone when the range is empty or inverted, or when it is NaN, since any
    // comparison with NaN is false.
    if (!(high > low)) {
        return {low};
    }
    // power is the power of ten at or below rough, and step is the first of 1, 2, 5 or 10 times
    // power that reaches rough. The range 9 to 31 with 5 wanted gives rough 4.4 and step 5, so the
    // ticks are 10, 15, 20, 25 and 30.
    const double rough = (high - low) / std::max(wanted, 1);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        step = factor * power;
        if (step >= rough) break;
    }
    // Counted in whole steps, so that rounding does not pile up.
    std::vector<double> ticks;
    // The 1e-9 allowance keeps a tick that lies on a bound but lands a rounding error outside it.
    for (double index = std::ceil(low / step - 1e-9); index * step <= high + step * 1e-9; index += 1) {
        ticks.push_back(index * step);
    }
    return ticks;
}

std::vector<std::int64_t> TimeTicks(std::int64_t first, std::int64_t last, int wanted)
{
    static const std::int64_t steps[] = {1,    5,     10,    30,    60,    120,   300,   600,    900,   1800,
                                         3600, 7200, 10800, 21600, 43200, 86400, 172800, 604800, 2592000};
    // Picks the smallest step that leaves at most wanted intervals, or the largest step if none
    // does. A span of 7200 s with 8 wanted rejects 600 (12 intervals) and takes 900 (8).
    const std::int64_t span = std::max<std::int64_t>(last - first, 1);
    std::int64_t step = steps[std::size(steps) - 1];
    for (std::int64_t candidate : steps) {
        if (span / candidate <= wanted) {
            step = candidate;
            break;
        }
    }
    std::vector<std::int64_t> ticks;
    if (step < 3600) {
        // Steps that divide an hour fall on the same clock readings under
        // any whole-hour offset.
        const std::int64_t offset = UtcOffset(first);
        // FloorDivide keeps the alignment right for readings below zero. Rounding down can land
        // before first, hence the step forward.
        std::int64_t tick = FloorDivide(first + offset, step) * step - offset;
        if (tick < first) tick += step;
        for (; tick <= last; tick += step) {
            ticks.push_back(tick);
        }
        return ticks;
    }
    // Whole hours and days are counted on the local clock, so a tick every
    // 6 h stays on 00:00, 06:00, ... after the clock is put forward.
    const std::int64_t localFirst = first + UtcOffset(first);
    const std::int64_t localLast = last + UtcOffset(last);
    // Runs one step past localLast so that a tick near the end is not lost when the offset there
    // differs. A skipped reading gives no tick, and a tick outside [first, last] or not later than
    // the one before (a repeated hour) is dropped, so the ticks stay strictly increasing.
    for (std::int64_t local = FloorDivide(localFirst, step) * step; local <= localLast + step; local += step) {
        const std::optional<std::int64_t> tick = FromLocal(local);
        if (tick && *tick >= first && *tick <= last && (ticks.empty() || *tick > ticks.back())) {
            ticks.push_back(*tick);
        }
    }
    return ticks;
}

std::vector<std::int64_t> OffsetChanges(std::int64_t first, std::int64_t last)
{
    std::vector<std::int64_t> changes;
    if (last <= first) return changes;
    // Offsets change months apart: samples a few thousand times over the
    // window, then narrows each change down to the second.
    const std::int64_t step = std::max<std::int64_t>(900, (last - first) / 4096 + 1);
    std::int64_t previous = first;
    long previousOffset = UtcOffset(first);
    // Each sample is clamped to last, so the final sample is exactly last and the loop ends there.
    for (std::int64_t sample = std::min(first + step, last);; sample = std::min(sample + step, last)) {
        const long offset = UtcOffset(sample);
        if (offset != previousOffset) {
            std::int64_t low = previous;
            std::int64_t high = sample;
            // Bisection keeps low on the old offset and high off it, so high ends as the first
            // second of the new offset, in (first, last].
            while (high - low > 1) {
                const std::int64_t middle = low + (high - low) / 2;
                (UtcOffset(middle) == previousOffset ? low : high) = middle;
            }
            changes.push_back(high);
        }
        previous = sample;
        previousOffset = offset;
        if (sample == last) break;
    }
    return changes;
}

std::string RenderSvgChart(const ChartData& data)
{
    // Batches alone are not enough: a chart needs a numeric or text series as well as at least one
    // grid time.
    if ((data.series.empty() && data.texts.empty()) || data.times.empty()) {
        throw ProbeError("a chart needs at least one tag and one point");
    }
    return ChartWriter(data).Render();
}

}  // namespace tessel_probe
