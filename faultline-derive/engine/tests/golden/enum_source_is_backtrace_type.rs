/// `source` is recognized by its name and its type is named `Backtrace`: one field in both roles
/// is delegated to once, as a struct does, instead of being bound twice.
enum Traced {
    #[error("traced")]
    Traced { source: trace::Backtrace },
}
