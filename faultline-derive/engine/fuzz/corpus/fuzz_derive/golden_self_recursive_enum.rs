enum Loops {
    #[error("recursive {self}")]
    Again,
    #[error("fine")]
    Fine,
}
