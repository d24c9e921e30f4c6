enum Rendered {
    #[error(fmt = path::to::render)]
    Named { a: u8, b: u8 },
    #[error(fmt = render_pair)]
    Tuple(u8, u8),
    #[error(fmt = render_unit)]
    Unit,
}
