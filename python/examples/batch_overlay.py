#!/usr/bin/python3
"""Overlays the batches of one unit, each drawn from its own start, so that
their courses can be compared: the picture an engineer draws first.

    batch_overlay.py [--connection Demo] [--unit NODE] [--tag TAG]
                     [--from TIME] [--to TIME] [--output FILE]

Needs the package importable (PYTHONPATH=BUILD/python, or installed) and the
connection configured; after scripts/demo, its export line sets the rest.
"""

import argparse

import matplotlib

matplotlib.use("Agg")  # draws into a file; no display needed
import matplotlib.pyplot as plt  # noqa: E402

import verdanta_tessel as vt  # noqa: E402


def draw(connection, unit, tag, first, last, output):
    """Draws every batch of `unit` that ran between `first` and `last` and
    has ended; returns the batch names drawn."""
    drawn = []
    figure, axes = plt.subplots(figsize=(9, 4.8), dpi=100)
    batches = connection.active_batches(unit, first, last)
    for batch in batches.dropna(subset=["end"]).itertuples():
        # up to the last minute before the end: the unit idles from the end on
        minutes = max(1, int((batch.end - batch.start).total_seconds() // 60))
        values = connection.history(f"{unit}/{tag}", batch.start, "1min", minutes)[tag]
        hours = (values.index - batch.start).total_seconds() / 3600
        axes.plot(hours, values.to_numpy(), linewidth=1.2, label=batch.batch)
        drawn.append(batch.batch)
    axes.set_title(f"{tag} of the batches of {unit}, from each batch's start")
    axes.set_xlabel("hours since the batch started")
    axes.set_ylabel(tag)
    axes.grid(True, alpha=0.3)
    axes.legend(title="batch", fontsize="small", ncol=2)
    figure.tight_layout()
    figure.savefig(output)
    plt.close(figure)
    return drawn


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--connection", default="Demo", help="connection (configuration) name (default: Demo)")
    parser.add_argument("--unit", default="Imports:\\Kovane\\Unit1", help="the node whose batches are drawn")
    parser.add_argument("--tag", default="pH", help="the tag drawn (default: pH)")
    parser.add_argument("--from", dest="first", default="2024-03-01", help="batches active from (default: 2024-03-01)")
    parser.add_argument("--to", dest="last", default="2024-03-04", help="batches active until (default: 2024-03-04)")
    parser.add_argument("--output", default="batch-overlay.png", help="the picture (PNG, SVG or PDF by its name)")
    arguments = parser.parse_args()
    with vt.Connection(arguments.connection) as connection:
        drawn = draw(connection, arguments.unit, arguments.tag, arguments.first, arguments.last, arguments.output)
    print(f"{arguments.output}: {len(drawn)} batches: {', '.join(drawn)}")


if __name__ == "__main__":
    main()
