#[allow(unused_qualifications)]
#[automatically_derived]
impl ::faultline::__private21::Error for ReadError {
    fn source(&self) -> ::core::option::Option<&(dyn ::faultline::__private21::Error + 'static)> {
        use ::faultline::__private21::AsDynError as _;
        ::core::option::Option::Some(self.cause.as_dyn_error())
    }
}
#[allow(unused_qualifications)]
#[automatically_derived]
impl ::core::fmt::Display for ReadError {
    #[allow(clippy::used_underscore_binding)]
    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
        use ::faultline::__private21::AsDisplay as _;
        #[allow(unused_variables, deprecated)]
        let Self { cause, location } = self;
        match (location.as_display(),) {
            (__display_location,) => ::core::write!(__formatter, "read failed at {__display_location}")
        }
    }
}
#[allow(deprecated, unused_qualifications,)]
#[automatically_derived]
impl ::core::convert::From<std::io::Error> for ReadError {
    #[allow(clippy::redundant_field_names)]
    #[track_caller]
    fn from(source: std::io::Error) -> Self {
        ReadError {
            cause: source,
            location: ::core::panic::Location::caller(),
        }
    }
}

