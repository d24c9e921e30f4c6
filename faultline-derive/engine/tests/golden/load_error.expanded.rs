#[allow(unused_qualifications)]
#[automatically_derived]
impl ::faultline::__private21::Error for LoadError {
    fn source(&self) -> ::core::option::Option<&(dyn ::faultline::__private21::Error + 'static)> {
        use ::faultline::__private21::AsDynError as _;
        #[allow(deprecated)]
        match self {
            LoadError::Io { 0: source, .. } => ::core::option::Option::Some(source.as_dyn_error()),
            LoadError::Missing { .. } => ::core::option::Option::None,
            LoadError::Other { 0: transparent } => ::faultline::__private21::Error::source(transparent.as_dyn_error()),
        }
    }
}
#[allow(unused_qualifications)]
#[automatically_derived]
impl ::core::fmt::Display for LoadError {
    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
        use ::faultline::__private21::AsDisplay as _;
        #[allow(unused_variables, deprecated, clippy::used_underscore_binding)]
        match self {
            LoadError::Io(_0) => __formatter.write_str("io"),
            LoadError::Missing(_0) => match (_0.as_display(),) {
                (__display0,) => ::core::write!(__formatter, "missing {__display0}")
            },
            LoadError::Other(_0) => ::core::fmt::Display::fmt(_0, __formatter),
        }
    }
}
#[allow(deprecated, unused_qualifications,)]
#[automatically_derived]
impl ::core::convert::From<std::io::Error> for LoadError {
    #[allow(clippy::redundant_field_names)]
    fn from(source: std::io::Error) -> Self {
        LoadError::Io { 0: source, }
    }
}

