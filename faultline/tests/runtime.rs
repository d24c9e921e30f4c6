//! The runtime items that generated code calls, used the way the generated code uses them.

use std::borrow::Cow;
use std::error::Error as StdError;
use std::fmt::{self, Display};
use std::path::{Path, PathBuf};

use faultline::__private21::{AsDisplay, AsDynError, Error, Var};

#[derive(Debug)]
struct Leaf;

impl Display for Leaf {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        f.write_str("leaf")
    }
}

impl StdError for Leaf {}

/// An error that borrows, so it is not `'static`.
#[derive(Debug)]
struct Borrowing<'a>(&'a str);

impl Display for Borrowing<'_> {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        write!(f, "borrowing {}", self.0)
    }
}

impl StdError for Borrowing<'_> {
    fn source(&self) -> Option<&(dyn StdError + 'static)> {
        Some(&Leaf)
    }
}

#[test]
fn runtime_error_is_the_standard_trait() {
    fn takes_runtime(_: &dyn Error) {}
    let std_object: &dyn StdError = &Leaf;
    takes_runtime(std_object);
}

/// What a transparent field's `source` looks like: `Error::source(self.0.as_dyn_error())` with
/// only `T: Error` known, not `T: 'static`.
fn transparent_source<T: Error>(inner: &T) -> Option<&(dyn Error + 'static)> {
    Error::source(inner.as_dyn_error())
}

#[test]
fn as_dyn_error_serves_borrowing_errors() {
    let text = String::from("text");
    let error = Borrowing(&text);
    let object: &dyn Error = error.as_dyn_error();
    assert_eq!(object.to_string(), "borrowing text");
    assert_eq!(transparent_source(&error).unwrap().to_string(), "leaf");
}

struct Holder {
    boxed: Box<dyn StdError + Send + Sync>,
    boxed_send: Box<dyn StdError + Send>,
    boxed_sync: Box<dyn StdError + Sync>,
    boxed_plain: Box<dyn StdError>,
    concrete: Leaf,
    optional: Option<Leaf>,
    optional_boxed: Option<Box<dyn StdError + Send + Sync>>,
}

impl Holder {
    fn new() -> Self {
        Holder {
            boxed: Box::new(Leaf),
            boxed_send: Box::new(Leaf),
            boxed_sync: Box::new(Leaf),
            boxed_plain: Box::new(Leaf),
            concrete: Leaf,
            optional: Some(Leaf),
            optional_boxed: Some(Box::new(Leaf)),
        }
    }

    // The shapes of a generated `source` body, each returning a `'static` object.
    fn sources(&self) -> Vec<Option<&(dyn Error + 'static)>> {
        fn optional(h: &Holder) -> Option<&(dyn Error + 'static)> {
            Some(h.optional.as_ref()?.as_dyn_error())
        }
        fn optional_boxed(h: &Holder) -> Option<&(dyn Error + 'static)> {
            Some(h.optional_boxed.as_ref()?.as_dyn_error())
        }
        vec![
            Some(self.boxed.as_dyn_error()),
            Some(self.boxed_send.as_dyn_error()),
            Some(self.boxed_sync.as_dyn_error()),
            Some(self.boxed_plain.as_dyn_error()),
            Some(self.concrete.as_dyn_error()),
            optional(self),
            optional_boxed(self),
        ]
    }
}

#[test]
fn as_dyn_error_reaches_trait_objects_through_boxes_and_options() {
    let holder = Holder::new();
    for (i, source) in holder.sources().into_iter().enumerate() {
        assert_eq!(
            source.map(|s| s.to_string()).as_deref(),
            Some("leaf"),
            "source {i}"
        );
    }

    let empty = Holder {
        optional: None,
        optional_boxed: None,
        ..Holder::new()
    };
    let sources = empty.sources();
    assert!(sources[5].is_none() && sources[6].is_none());
}

#[test]
fn as_dyn_error_on_bare_trait_objects() {
    let leaf = Leaf;
    let plain: &dyn StdError = &leaf;
    let send: &(dyn StdError + Send) = &leaf;
    let sync: &(dyn StdError + Sync) = &leaf;
    let both: &(dyn StdError + Send + Sync) = &leaf;
    let shown = [
        (*plain).as_dyn_error().to_string(),
        (*send).as_dyn_error().to_string(),
        (*sync).as_dyn_error().to_string(),
        (*both).as_dyn_error().to_string(),
    ];
    assert_eq!(shown, ["leaf"; 4]);
}

/// A message body's placeholder: `let Self { field } = self;` binds a reference, then
/// `match (field.as_display(),) { (__display_field,) => write!(...) }`.
macro_rules! display_of {
    ($binding:expr) => {{
        let binding = $binding;
        match (binding.as_display(),) {
            (shown,) => format!("{shown}"),
        }
    }};
}

struct Fields<'a, T> {
    path: PathBuf,
    path_ref: &'a Path,
    boxed_path: Box<Path>,
    string: String,
    str_ref: &'a str,
    cow: Cow<'a, str>,
    number: u32,
    generic: T,
}

fn show_generic<T: Display>(fields: &Fields<'_, T>) -> String {
    let Fields { generic, .. } = fields;
    display_of!(generic)
}

#[test]
fn as_display_formats_paths_and_displayable_fields() {
    let fields = Fields {
        path: PathBuf::from("/etc/hosts"),
        path_ref: Path::new("relative/file"),
        boxed_path: PathBuf::from("boxed").into_boxed_path(),
        string: String::from("string"),
        str_ref: "str",
        cow: Cow::Borrowed("cow"),
        number: 7,
        generic: 'g',
    };
    let Fields {
        path,
        path_ref,
        boxed_path,
        string,
        str_ref,
        cow,
        number,
        generic: _,
    } = &fields;
    assert_eq!(display_of!(path), "/etc/hosts");
    assert_eq!(display_of!(path_ref), "relative/file");
    assert_eq!(display_of!(boxed_path), "boxed");
    assert_eq!(display_of!(string), "string");
    assert_eq!(display_of!(str_ref), "str");
    assert_eq!(display_of!(cow), "cow");
    assert_eq!(display_of!(number), "7");
    assert_eq!(show_generic(&fields), "g");
    // The receiver may also be an owned value or a place, as in `{self}` or explicit arguments.
    assert_eq!(display_of!(&fields.string), "string");
    assert_eq!(display_of!(Path::new("plain")), "plain");
    assert_eq!("unsized".as_display().to_string(), "unsized");
    // Paths behind references and smart pointers reach the path impls by auto-deref.
    let buf = PathBuf::from("deref/me");
    let cow: Cow<Path> = Cow::Borrowed(buf.as_path());
    let shared: std::rc::Rc<Path> = std::rc::Rc::from(buf.as_path());
    assert_eq!(display_of!(&&buf), "deref/me");
    assert_eq!(display_of!(&cow), "deref/me");
    assert_eq!(display_of!(&shared), "deref/me");
}

#[test]
fn var_formats_the_inner_pointer() {
    let value = 5u64;
    let reference = &value;
    let raw = &value as *const u64;
    let boxed = Box::new(3u8);
    assert_eq!(format!("{:p}", Var(&reference)), format!("{:p}", reference));
    assert_eq!(format!("{:p}", Var(&raw)), format!("{:p}", raw));
    assert_eq!(format!("{:p}", Var(&boxed)), format!("{:p}", boxed));
    assert_eq!(format!("{:#020p}", Var(&raw)), format!("{:#020p}", raw));
}

#[test]
#[allow(clippy::useless_conversion)] // the generated initializer always converts
fn backtrace_capture_converts_into_field_types() {
    use faultline::__private21::Backtrace;
    let plain: std::backtrace::Backtrace = From::from(Backtrace::capture());
    let optional: Option<std::backtrace::Backtrace> = Some(Backtrace::capture());
    let shared: std::sync::Arc<std::backtrace::Backtrace> = From::from(Backtrace::capture());
    let boxed: Box<std::backtrace::Backtrace> = From::from(Backtrace::capture());
    drop((plain, optional, shared, boxed));
}
