//! `Report`: an error printed with its chain of sources, where it happened and a backtrace.

// `std::backtrace` (1.65) is used only where the build script found it.
#![allow(clippy::incompatible_msrv)]

use core::fmt::{self, Debug, Display};
use core::ops::Deref;
use core::panic::Location;
use std::boxed::Box;
use std::error::Error;
use std::string::{String, ToString};
use std::vec::Vec;

#[cfg(not(faultline_no_std_backtrace))]
use std::backtrace::{Backtrace, BacktraceStatus};

// The functions that are not generic are `#[inline]`: this crate is on the critical path of every
// clean build that uses the derive, and an inline function is compiled only by the crates that
// call it, so a program that never prints a report does not pay for its code.

/// Sources past this many are not walked: a chain that loops back on itself still ends.
const MAX_CHAIN: usize = 256;

/// An error with everything needed to show it: its chain of sources, where it happened and a
/// backtrace. Made for `main` and for logs; see [the crate's section](crate#reports-faultlinereport).
///
/// `Report` (with the default parameter) holds any `Error + Send + Sync + 'static` behind a
/// box, so `?` converts every such error into it; `Report<E>` keeps the concrete type for code
/// that still wants to look at it. `Report` is not an error itself: `?` must be able to turn
/// every error into a `Report`, and `impl<E: Error> From<E> for Report` would overlap with the
/// standard `impl<T> From<T> for T` if a `Report` were an `E`.
pub struct Report<E: ?Sized = dyn Error + Send + Sync + 'static> {
    error: Box<E>,
    created_at: &'static Location<'static>,
    /// Captured when the report is made, unless an error in the chain provides one.
    #[cfg(not(faultline_no_std_backtrace))]
    backtrace: Option<Backtrace>,
    cut_repeated_text: bool,
}

impl<E: Error + 'static> Report<E> {
    /// Wraps `error`, recording the caller's location and, when the environment enables it
    /// (`RUST_LIB_BACKTRACE` or `RUST_BACKTRACE`), a backtrace.
    #[track_caller]
    pub fn new(error: E) -> Self {
        Report::build(Box::new(error), Location::caller(), sized_head)
    }

    /// The error, given back.
    pub fn into_inner(self) -> E {
        *self.error
    }

    fn head(&self) -> &(dyn Error + 'static) {
        &*self.error
    }
}

impl Report {
    /// Wraps an error that is already boxed (a boxed error is no `Error` itself, so `?` cannot
    /// convert it).
    #[inline]
    #[track_caller]
    pub fn from_boxed(error: Box<dyn Error + Send + Sync + 'static>) -> Self {
        Report::build(error, Location::caller(), boxed_head)
    }

    /// The error, given back in its box.
    #[inline]
    pub fn into_inner(self) -> Box<dyn Error + Send + Sync + 'static> {
        self.error
    }

    #[inline]
    fn head(&self) -> &(dyn Error + 'static) {
        &*self.error
    }
}

impl<E: ?Sized> Report<E> {
    /// `head` views the error as the top of its chain.
    fn build(
        error: Box<E>,
        created_at: &'static Location<'static>,
        head: fn(&E) -> &(dyn Error + 'static),
    ) -> Self {
        // Capturing costs nothing when the environment disables it, and is skipped when an
        // error already carries a backtrace.
        #[cfg(not(faultline_no_std_backtrace))]
        let backtrace = match provided_backtrace(head(&error)) {
            Some(_) => None,
            None => Some(Backtrace::capture()),
        };
        #[cfg(faultline_no_std_backtrace)]
        let _ = head;
        Report {
            error,
            created_at,
            #[cfg(not(faultline_no_std_backtrace))]
            backtrace,
            cut_repeated_text: true,
        }
    }
}

fn sized_head<E: Error + 'static>(error: &E) -> &(dyn Error + 'static) {
    error
}

#[inline]
fn boxed_head<'a>(error: &'a (dyn Error + Send + Sync + 'static)) -> &'a (dyn Error + 'static) {
    error
}

impl<E: ?Sized> Report<E> {
    /// The error.
    pub fn inner(&self) -> &E {
        &self.error
    }

    /// Where the report was made: the `?` or the call of [`Report::new`].
    pub fn location(&self) -> &'static Location<'static> {
        self.created_at
    }

    /// Prints every message as it is. By default, a message that ends with its source's text
    /// (`#[error("{0}")]` over the source, or `"read failed: {source}"`) is shown without it,
    /// and one left empty is left out, so that no text appears twice.
    pub fn keep_repeated_text(mut self) -> Self {
        self.cut_repeated_text = false;
        self
    }
}

impl<E: Error + Send + Sync + 'static> From<E> for Report {
    #[track_caller]
    fn from(error: E) -> Self {
        Report::from_boxed(Box::new(error))
    }
}

impl<E: Error + 'static> From<E> for Report<E> {
    #[track_caller]
    fn from(error: E) -> Self {
        Report::build(Box::new(error), Location::caller(), sized_head)
    }
}

/// A report of a concrete type becomes the boxed one; its location and backtrace stay.
impl<E: Error + Send + Sync + 'static> From<Report<E>> for Report {
    fn from(report: Report<E>) -> Self {
        Report {
            error: report.error,
            created_at: report.created_at,
            #[cfg(not(faultline_no_std_backtrace))]
            backtrace: report.backtrace,
            cut_repeated_text: report.cut_repeated_text,
        }
    }
}

impl<E: ?Sized> Deref for Report<E> {
    type Target = E;

    fn deref(&self) -> &E {
        &self.error
    }
}

#[cfg(not(faultline_no_std_backtrace))]
impl<E: Error + 'static> Report<E> {
    /// The backtrace the report shows: the deepest one an error in the chain provides where
    /// `provide` is available, else the one captured when the report was made. `None`, or a
    /// backtrace whose status is not `Captured`, prints nothing.
    pub fn backtrace(&self) -> Option<&Backtrace> {
        chosen_backtrace(self.head(), self.backtrace.as_ref())
    }
}

#[cfg(not(faultline_no_std_backtrace))]
impl Report {
    /// The backtrace the report shows: the deepest one an error in the chain provides where
    /// `provide` is available, else the one captured when the report was made. `None`, or a
    /// backtrace whose status is not `Captured`, prints nothing.
    #[inline]
    pub fn backtrace(&self) -> Option<&Backtrace> {
        chosen_backtrace(self.head(), self.backtrace.as_ref())
    }
}

// `{}` is the chain on one line; `{:#}` and `{:?}` (what `main` prints) the full report.
impl<E: Error + 'static> Display for Report<E> {
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.view(self.head())
            .write(formatter, formatter.alternate())
    }
}

impl Display for Report {
    #[inline]
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.view(self.head())
            .write(formatter, formatter.alternate())
    }
}

impl<E: Error + 'static> Debug for Report<E> {
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.view(self.head()).write(formatter, true)
    }
}

impl Debug for Report {
    #[inline]
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.view(self.head()).write(formatter, true)
    }
}

impl<E: ?Sized> Report<E> {
    fn view<'a>(&'a self, head: &'a (dyn Error + 'static)) -> View<'a> {
        View {
            head,
            created_at: self.created_at,
            #[cfg(not(faultline_no_std_backtrace))]
            backtrace: self.backtrace.as_ref(),
            cut_repeated_text: self.cut_repeated_text,
        }
    }
}

/// What one formatting of a report reads.
struct View<'a> {
    head: &'a (dyn Error + 'static),
    created_at: &'static Location<'static>,
    #[cfg(not(faultline_no_std_backtrace))]
    backtrace: Option<&'a Backtrace>,
    cut_repeated_text: bool,
}

/// One error of the chain as the report shows it.
struct Entry<'a> {
    text: String,
    location: Option<&'a Location<'static>>,
}

impl<'a> View<'a> {
    #[inline]
    fn write(&self, formatter: &mut fmt::Formatter<'_>, full: bool) -> fmt::Result {
        let entries = self.entries();
        if !full {
            for (i, entry) in entries.iter().enumerate() {
                if i > 0 {
                    formatter.write_str(": ")?;
                }
                formatter.write_str(&entry.text)?;
            }
            return Ok(());
        }

        let (head, causes) = match entries.split_first() {
            Some(split) => split,
            None => return Ok(()),
        };
        formatter.write_str(&head.text)?;
        write_location(formatter, Some(head.location.unwrap_or(self.created_at)))?;
        if !causes.is_empty() {
            formatter.write_str("\n\nCaused by:")?;
            let width = causes.len().to_string().len();
            for (i, cause) in causes.iter().enumerate() {
                write!(formatter, "\n    {:>width$}: ", i + 1, width = width)?;
                for (n, line) in cause.text.split('\n').enumerate() {
                    if n > 0 {
                        write!(formatter, "\n    {:width$}  ", "", width = width)?;
                    }
                    formatter.write_str(line)?;
                }
                write_location(formatter, cause.location)?;
            }
        }
        #[cfg(not(faultline_no_std_backtrace))]
        if let Some(backtrace) = chosen_backtrace(self.head, self.backtrace) {
            if let BacktraceStatus::Captured = backtrace.status() {
                let text = backtrace.to_string();
                write!(formatter, "\n\nStack backtrace:\n{}", text.trim_end())?;
            }
        }
        Ok(())
    }

    /// The chain with its repeated text cut (unless that is turned off), each error with the
    /// location it offers when that is not its source's.
    #[inline]
    fn entries(&self) -> Vec<Entry<'a>> {
        let mut chain: Vec<&(dyn Error + 'static)> = Vec::new();
        let mut next = Some(self.head);
        while let Some(error) = next {
            if chain.len() == MAX_CHAIN {
                break;
            }
            chain.push(error);
            next = error.source();
        }
        let texts: Vec<String> = chain.iter().map(|error| error.to_string()).collect();
        let locations: Vec<_> = chain
            .iter()
            .map(|error| provided_location(*error))
            .collect();

        let mut entries = Vec::with_capacity(chain.len());
        for i in 0..chain.len() {
            let mut text = texts[i].as_str();
            if self.cut_repeated_text {
                if let Some(source) = texts.get(i + 1) {
                    text = without_repeated(text, source);
                    if text.is_empty() {
                        continue;
                    }
                }
            }
            // An error that forwards `provide` to its source answers with the source's location
            // when it has none of its own; that one is shown once, at the source.
            let location = locations[i].filter(|here| {
                locations.get(i + 1).map_or(true, |below| match below {
                    Some(below) => !same_location(here, below),
                    None => true,
                })
            });
            entries.push(Entry {
                text: text.to_string(),
                location,
            });
        }
        entries
    }
}

/// `text` without the `source` text it ends with, and the separator before that: "read failed:
/// disk full" over "disk full" gives "read failed", "disk full" over itself gives "".
#[inline]
fn without_repeated<'a>(text: &'a str, source: &str) -> &'a str {
    if source.is_empty() {
        return text;
    }
    match text.strip_suffix(source) {
        Some(rest) => {
            let rest = rest.trim_end();
            rest.strip_suffix(':').unwrap_or(rest).trim_end()
        }
        None => text,
    }
}

#[inline]
fn write_location(
    formatter: &mut fmt::Formatter<'_>,
    location: Option<&Location<'_>>,
) -> fmt::Result {
    match location {
        Some(location) => write!(formatter, " at {}", location),
        None => Ok(()),
    }
}

#[inline]
fn same_location(a: &Location<'_>, b: &Location<'_>) -> bool {
    (a.file(), a.line(), a.column()) == (b.file(), b.line(), b.column())
}

/// The location an error offers through `provide`, where `provide` is available.
#[inline]
fn provided_location<'a>(error: &'a (dyn Error + 'static)) -> Option<&'a Location<'static>> {
    #[cfg(error_generic_member_access)]
    return core::error::request_ref::<Location<'static>>(error);
    #[cfg(not(error_generic_member_access))]
    {
        let _ = error;
        None
    }
}

/// The deepest backtrace an error in the chain provides, where `provide` is available.
#[cfg(not(faultline_no_std_backtrace))]
#[inline]
fn provided_backtrace<'a>(error: &'a (dyn Error + 'static)) -> Option<&'a Backtrace> {
    #[cfg(error_generic_member_access)]
    {
        let mut deepest = None;
        let mut next = Some(error);
        let mut walked = 0;
        while let Some(error) = next {
            if walked == MAX_CHAIN {
                break;
            }
            walked += 1;
            deepest = core::error::request_ref::<Backtrace>(error).or(deepest);
            next = error.source();
        }
        deepest
    }
    #[cfg(not(error_generic_member_access))]
    {
        let _ = error;
        None
    }
}

#[cfg(not(faultline_no_std_backtrace))]
#[inline]
fn chosen_backtrace<'a>(
    head: &'a (dyn Error + 'static),
    own: Option<&'a Backtrace>,
) -> Option<&'a Backtrace> {
    provided_backtrace(head).or(own)
}
