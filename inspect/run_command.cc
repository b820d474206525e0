#include "inspect/run_command.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <span>
#include <vector>

#include "database/check/error_check.h"
#include "database/format/count_text.h"
#include "database/check/segment_check.h"
#include "database/segments/segment_reader.h"
#include "inspect/info_report.h"
#include "inspect/progress_line.h"
#include "inspect/svg_picture.h"

namespace talvik {

namespace {

void say(OutputSink& err, const std::string& message) {
  err.write("talvik-db: " + message + "\n");
  err.flush();
}

// The output's refusal, said once; kExitOutputFailed when there was one.
int outputStatus(OutputSink& target, const std::string& name, OutputSink& err) {
  if (const int error = target.flush(); error != 0) {
    say(err, name + ": " + std::strerror(error));
    return kExitOutputFailed;
  }
  return 0;
}

std::uint64_t recordsOf(const SegmentReader& reader) {
  return reader.files().indexRecords() + reader.files().coordinateRecords();
}

int unreadable(const ReadStatus& opened, ProgramStreams& streams) {
  say(streams.err, opened.message());
  return kExitUnreadable;
}

// Opens the data base named in `command` and hands it to `use`; one that
// cannot be opened is status 3 with the reason.
template <class Use>
int withDatabase(const Command& command, ReadableFiles& files, ProgramStreams& streams, Use use) {
  std::unique_ptr<SegmentReader> reader;
  const ReadStatus opened = SegmentReader::openByName(files, command.name, reader);
  if (!opened.ok()) return unreadable(opened, streams);
  return use(*reader);
}

int check(SegmentReader& reader, const Command& command, ProgramStreams& streams) {
  ProgressLine progress(streams.err, "check " + command.name, streams.errIsTerminal,
                        recordsOf(reader));
  CheckCounts counts;
  // On a terminal that shows the progress line too, each finding goes out at
  // once on a line of its own, and the progress line comes back under it.
  const bool interleaved = progress.shown() && streams.outIsTerminal;
  const ReadStatus status = checkDatabase(
      reader,
      [&](const Finding& finding) {
        if (interleaved) progress.clear();
        streams.out.write(finding.line() + "\n");
        if (interleaved) streams.out.flush();
      },
      counts,
      [&](std::uint64_t done, std::uint64_t total) { progress.update(done, total); });
  progress.clear();
  if (const int refused = outputStatus(streams.out, "standard output", streams.err)) return refused;
  if (!status.ok()) {
    say(streams.err, status.message());
    return kExitUnreadable;
  }
  return counts.errors > 0 ? kExitFound : 0;
}

// Whether `isOwn` finds one of the data base's files among `index` and
// `coordinates`: then `output` is refused, said with the file it is.
template <class IsOwn>
bool overDataBase(const std::string& output, const std::string& index,
                  const std::string& coordinates, IsOwn isOwn, OutputSink& err) {
  for (const std::string& own : {index, coordinates}) {
    if (isOwn(own)) {
      say(err, output + ": is " + own + " of the data base; nothing written");
      return true;
    }
  }
  return false;
}

// A data base being drawn, with the name the user gave it.
struct Drawn {
  SegmentReader& reader;
  const std::string& name;
};

// The FILE of -o, created (or emptied): null with the status when it is a
// file of one of the data bases or cannot be created. A named pipe waits
// for its reader; on a terminal a line says so until one comes.
std::unique_ptr<OutputSink> openOutput(std::span<const Drawn> sources, const Command& command,
                                       ProgramStreams& streams, int& status) {
  status = kExitOutputFailed;
  for (const Drawn& source : sources) {
    const DatabaseFiles& files = source.reader.files();
    if (streams.sameFile &&
        overDataBase(command.output, files.indexName, files.coordinateName,
                     [&](const std::string& own) { return streams.sameFile(command.output, own); },
                     streams.err)) {
      return nullptr;
    }
  }
  const std::string waitLine =
      "talvik-db: " + command.output + ": waiting for a reader of the named pipe";
  bool waited = false;
  int error = 0;
  std::unique_ptr<OutputSink> file = streams.createOutput(command.output, error, [&] {
    if (!streams.errIsTerminal) return;
    streams.err.write(waitLine);
    streams.err.flush();
    waited = true;
  });
  if (waited) {
    streams.err.write("\r" + std::string(waitLine.size(), ' ') + "\r");
    streams.err.flush();
  }
  if (!file) say(streams.err, command.output + ": " + std::strerror(error));
  return file;
}

// Streams each source in turn through one writer, each with its own
// progress line, messages and status as for that data base alone: 3 when
// any of them has 3. An output refused, or a read refused midway, ends it.
int writeSegments(std::span<const Drawn> sources, const Command& command, ProgramStreams& streams,
         const std::function<std::unique_ptr<ExportWriter>(OutputSink&)>& makeWriter) {
  std::unique_ptr<OutputSink> file;
  if (!command.output.empty()) {
    int status = 0;
    file = openOutput(sources, command, streams, status);
    if (!file) return status;
  }
  OutputSink& target = file ? *file : streams.out;
  const std::string targetName = file ? command.output : "standard output";
  const std::unique_ptr<ExportWriter> writer = makeWriter(target);
  int status = 0;
  for (const Drawn& source : sources) {
    SegmentReader& reader = source.reader;
    ProgressLine progress(streams.err, std::string(command.subcommand->name) + " " + source.name,
                          streams.errIsTerminal, recordsOf(reader));
    // What the check calls an error in the header or an entry is named as
    // it is met, and makes the status 3 once what can be read is written.
    ErrorCheck errors(reader, [&](const Finding& error, bool leftOut) {
      progress.clear();
      say(streams.err, error.line() + (leftOut ? " (segment left out)" : ""));
    });
    errors.checkHeader();
    const StreamOutcome outcome = streamSegments(
        reader, *writer, target,
        [&](const ReadStatus& problem) {
          progress.clear();
          say(streams.err, problem.message() + " (segment left out)");
        },
        [&](std::uint64_t done, std::uint64_t total) { progress.update(done, total); },
        [&](const SegmentEntry& entry, const ReadStatus& read) {
          return errors.checkEntry(entry, read);
        });
    progress.clear();
    if (const int refused = outputStatus(target, targetName, streams.err)) return refused;
    if (!outcome.refusal.ok()) {
      say(streams.err, outcome.refusal.message());
      return kExitUnreadable;
    }
    errors.checkTrailingRecords(outcome.streamed);
    if (outcome.unreadable > 0) {
      say(streams.err, std::to_string(outcome.unreadable) + " of " +
                           std::to_string(reader.segmentCount()) +
                           " segments could not be read; talvik-db check " + source.name +
                           " names what is wrong");
      status = kExitUnreadable;
    } else if (errors.errors() > 0) {
      say(streams.err, countText(outcome.written, "segment") +
                           " written from a data base with errors; talvik-db check " +
                           source.name + " names what is wrong");
      status = kExitUnreadable;
    }
  }
  return status;
}

}  // namespace

int runCommand(const Command& command, ReadableFiles& files, ProgramStreams& streams) {
  if (command.output.empty() && streams.isStandardOutput) {
    for (const std::string& name : command.names()) {
      const auto [index, coordinates] = foundDatabaseFileNames(files, name);
      if (overDataBase("standard output", index, coordinates, streams.isStandardOutput,
                       streams.err)) {
        return kExitOutputFailed;
      }
    }
  }
  return command.subcommand->run(command, files, streams);
}

int runInfo(const Command& command, ReadableFiles& files, ProgramStreams& streams) {
  return withDatabase(command, files, streams, [&](SegmentReader& reader) {
    writeInfoReport(reader, streams.out);
    return outputStatus(streams.out, "standard output", streams.err);
  });
}

int runCheck(const Command& command, ReadableFiles& files, ProgramStreams& streams) {
  std::unique_ptr<SegmentReader> reader;
  const ReadStatus opened = SegmentReader::openByName(files, command.name, reader);
  if (opened.ok()) return check(*reader, command, streams);
  // What is no data base is a finding of the check.
  if (opened.kind != ReadStatus::Kind::kCorrupt) return unreadable(opened, streams);
  streams.out.write(findingOfOpenFailure(opened).line() + "\n");
  if (const int refused = outputStatus(streams.out, "standard output", streams.err)) return refused;
  return kExitFound;
}

int runExport(const Command& command, ReadableFiles& files, ProgramStreams& streams) {
  return withDatabase(command, files, streams, [&](SegmentReader& reader) {
    const Drawn source{reader, command.name};
    return writeSegments({&source, 1}, command, streams, command.format->makeWriter);
  });
}

int runSvg(const Command& command, ReadableFiles& files, ProgramStreams& streams) {
  // Every data base is opened first: one that cannot be is named, and
  // then nothing is drawn.
  const std::vector<std::string> names = command.names();
  std::vector<std::unique_ptr<SegmentReader>> readers;
  bool unopened = false;
  for (const std::string& name : names) {
    std::unique_ptr<SegmentReader> reader;
    const ReadStatus opened = SegmentReader::openByName(files, name, reader);
    if (!opened.ok()) {
      unreadable(opened, streams);
      unopened = true;
    }
    readers.push_back(std::move(reader));
  }
  if (unopened) return kExitUnreadable;
  std::vector<Drawn> sources;
  std::vector<PictureLayer> layers;
  for (std::size_t i = 0; i < readers.size(); ++i) {
    sources.push_back({*readers[i], names[i]});
    layers.push_back({names[i], readers[i]->header(),
                      graticuleSpacings(*readers[i]).has_value()});
  }
  return writeSegments(sources, command, streams, [&](OutputSink& out) -> std::unique_ptr<ExportWriter> {
    if (layers.size() == 1) return std::make_unique<SvgPicture>(out, layers.front().grid);
    return std::make_unique<SvgPicture>(out, std::move(layers));
  });
}

namespace {

constexpr Subcommand kSubcommands[] = {
    {"info", "Show the title, box, counts and files", Subcommand::Options::kNone, false, runInfo},
    {"check", "Check the data base; exit 1 on an error", Subcommand::Options::kNone, false,
     runCheck},
    {"export", "Write the segments", Subcommand::Options::kOutputAndFormat, false, runExport},
    {"svg", "Draw the data base, or several on one frame, as an SVG picture",
     Subcommand::Options::kOutput, true, runSvg},
};

}  // namespace

std::span<const Subcommand> subcommands() { return kSubcommands; }

const Subcommand* findSubcommand(std::string_view name) {
  const auto found =
      std::find_if(std::begin(kSubcommands), std::end(kSubcommands),
                   [&](const Subcommand& subcommand) { return subcommand.name == name; });
  return found == std::end(kSubcommands) ? nullptr : &*found;
}

}  // namespace talvik
