/// Display is written by hand for this one.
pub struct Manual {
    #[from]
    source: std::io::Error,
}
