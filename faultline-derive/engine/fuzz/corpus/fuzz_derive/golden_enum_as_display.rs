enum Paths {
    #[error("read {path}")]
    Read { path: std::path::PathBuf },
    #[error("write {path} ({code:?})")]
    Write { path: std::path::PathBuf, code: i32 },
    #[error("plain")]
    Plain,
}
