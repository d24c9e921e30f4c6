pub enum Status {
    #[error(fmt)]
    Down,
}
